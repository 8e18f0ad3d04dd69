/*
 * Wraps the Vulkan objects needed for off-screen rendering and keeps track of them for cleanup.
 * initialize() builds the chain from instance to device, queue, pools and pipeline cache; the
 * create methods then add objects to per-type lists, and shutdown() destroys them in dependency
 * order. Command buffers and descriptor sets are not listed, because their pools release them.
 * Work is recorded into a command buffer and handed to executeCommandBuffers, which blocks until
 * the queue is idle. Methods that fail return a VkResult, with helperPreconditionFailed standing
 * for a refusal by the helper itself.
 */
#include "gltf_ibl_sampler_sys/vk_helper.hpp"
#include "gltf_ibl_sampler_sys/vk_struct.hpp"

#include "gltf_ibl_sampler_sys/file_io.hpp"
#include "gltf_ibl_sampler_sys/vk_low_level.hpp"
#include "gltf_ibl_sampler_sys/vulkan_dispatch.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace IBLLib {
namespace {

constexpr const char* validationLayer = "VK_LAYER_KHRONOS_validation";

// Error codes are negative, so they appear as large unsigned numbers in the messages:
// VK_ERROR_DEVICE_LOST, -4, prints as 4294967292.
unsigned code(VkResult result) { return static_cast<unsigned>(result); }

/// The end of a creation: the new handle joins `list`, or on failure is
/// cleared and `message` is printed with the code.
template <class Handle>
VkResult recorded(VkResult result, Handle& handle, std::vector<Handle>& list, const char* message) {
    // handle is a reference to the variable the Vulkan call has just filled, so it already holds
    // the new value here. Clearing it on failure keeps callers from using an undefined handle.
    // message must contain exactly one %u.
    if (result != VK_SUCCESS) {
        handle = VK_NULL_HANDLE;
        std::printf(message, code(result));
        return result;
    }
    list.push_back(handle);
    return VK_SUCCESS;
}

// Returns those requested layers that the loader reports, in the order requested. Asking for an
// absent layer would make instance creation fail, so unsupported names are dropped instead.
std::vector<const char*> supportedLayers(const std::vector<const char*>& requested) {
    std::uint32_t count = 0;
    vk().vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> available(count);
    vk().vkEnumerateInstanceLayerProperties(&count, available.data());
    // The second call may return fewer entries than the first announced; the surplus is cut so
    // that blank entries are not searched.
    available.resize(count);
    std::vector<const char*> kept;
    for (const char* layer : requested) {
        const bool found = std::any_of(available.begin(), available.end(), [&](const VkLayerProperties& properties) {
            return std::strcmp(properties.layerName, layer) == 0;
        });
        if (found) {
            std::printf("Found support for %s layer\n", layer);
            kept.push_back(layer);
        }
    }
    return kept;
}

}  // namespace

// shutdown() clears each handle it destroys, so an explicit call before destruction is harmless.
vkHelper::~vkHelper() { shutdown(); }

void vkHelper::announce(const char* line) const {
    if (m_debugOutput) std::puts(line);
}

// Each step needs the handles of the one before it. On failure it returns at once and leaves the
// earlier objects in place for shutdown() to release. Call shutdown() before initialising again,
// since the stored handles are overwritten.
VkResult vkHelper::initialize(std::uint32_t physicalDeviceIndex, std::uint32_t descriptorPoolSizeFactor,
                              bool debugOutput, std::optional<std::string> pipelineCachePath) {
    m_debugOutput = debugOutput;
    m_pipelineCachePath = std::move(pipelineCachePath);

    VkApplicationInfo application = vkStruct<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
    application.pApplicationName = "glTF-IBL-Sampler";
    application.applicationVersion = VK_MAKE_VERSION(1, 0, 0);
    application.pEngineName = "IBLLib";
    application.engineVersion = VK_MAKE_VERSION(1, 0, 0);
    application.apiVersion = VK_MAKE_VERSION(1, 0, 0);

    std::vector<const char*> requestedLayers;
    // Validation is requested in debug mode only, and a machine without the layer still gets an
    // instance.
    if (debugOutput) requestedLayers.push_back(validationLayer);
    const std::vector<const char*> layers = supportedLayers(requestedLayers);

    VkInstanceCreateInfo instanceInfo = vkStruct<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
    instanceInfo.pApplicationInfo = &application;
    if (debugOutput) {
        instanceInfo.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
        instanceInfo.ppEnabledLayerNames = layers.data();
    }
    VkResult result = vk().vkCreateInstance(&instanceInfo, nullptr, &m_instance);
    if (result != VK_SUCCESS) {
        // Null tells shutdown() that there is no instance to destroy. The other creation steps
        // below reset their handles for the same reason.
        m_instance = VK_NULL_HANDLE;
        std::printf("Failed to create Vulkan instance [%u]\n", code(result));
        return result;
    }
    std::puts("Vulkan instance created");

    std::uint32_t deviceCount = 0;
    // The usual two calls: the first asks for the number of devices, the second fills the list.
    result = vk().vkEnumeratePhysicalDevices(m_instance, &deviceCount, nullptr);
    std::vector<VkPhysicalDevice> devices;
    if (result == VK_SUCCESS) {
        devices.resize(deviceCount);
        result = vk().vkEnumeratePhysicalDevices(m_instance, &deviceCount, devices.data());
    }
    // VK_INCOMPLETE means the list was cut short; the entries returned are still valid, so the
    // index is checked against them.
    if (result != VK_SUCCESS && result != VK_INCOMPLETE) {
        std::printf("Failed to enumerate physical devices [%u]\n", code(result));
        return result;
    }
    // Also catches a machine with no devices, where even index 0 is out of range.
    if (physicalDeviceIndex >= deviceCount) {
        std::printf("Invalid physical device index %u, found %u devices\n", physicalDeviceIndex, deviceCount);
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    m_physicalDevice = devices[physicalDeviceIndex];

    VkPhysicalDeviceProperties properties{};
    vk().vkGetPhysicalDeviceProperties(m_physicalDevice, &properties);
    std::printf("Physical Device created: %s\n", properties.deviceName);
    // Unpacks the version bits: major above bit 22, minor in the ten bits from 12, patch in the
    // low twelve. 4202499 gives 1.2.3.
    std::printf("APIVersion: %u.%u.%u\n", properties.apiVersion >> 22, (properties.apiVersion >> 12) & 0x3ffu,
                properties.apiVersion & 0xfffu);
    std::printf("DriverVersion: %u\n", properties.driverVersion);
    vk().vkGetPhysicalDeviceFeatures(m_physicalDevice, &m_features);
    // Kept because getMemoryTypeIndex consults it for each later allocation.
    vk().vkGetPhysicalDeviceMemoryProperties(m_physicalDevice, &m_memoryProperties);

    // ~0u marks that no family has been found; it is tested after the search.
    m_queueFamilyIndex = ~0u;
    std::uint32_t familyCount = 0;
    vk().vkGetPhysicalDeviceQueueFamilyProperties(m_physicalDevice, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vk().vkGetPhysicalDeviceQueueFamilyProperties(m_physicalDevice, &familyCount, families.data());
    // One family must offer both graphics and compute, since a single queue is created. The two
    // bits make 3, so flags of 1 fail the masked comparison and flags of 7 pass. The first match
    // wins.
    constexpr VkQueueFlags wanted = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
    for (std::uint32_t i = 0; i < familyCount && i < families.size(); ++i) {
        if (families[i].queueCount > 0 && (families[i].queueFlags & wanted) == wanted) {
            m_queueFamilyIndex = i;
            break;
        }
    }
    if (m_queueFamilyIndex == ~0u) {
        std::puts("Failed to find matching queue family");
        return helperPreconditionFailed;
    }
    if (m_debugOutput) std::printf("Selected queue index %u\n", m_queueFamilyIndex);

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo = vkStruct<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
    queueInfo.queueFamilyIndex = m_queueFamilyIndex;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    // The device is created with every optional feature off, so shaders and pipelines must not
    // depend on one, even if the physical device supports it.
    const VkPhysicalDeviceFeatures noFeatures{};
    VkDeviceCreateInfo deviceInfo = vkStruct<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.pEnabledFeatures = &noFeatures;
    result = vk().vkCreateDevice(m_physicalDevice, &deviceInfo, nullptr, &m_device);
    if (result != VK_SUCCESS) {
        m_device = VK_NULL_HANDLE;
        std::printf("Failed to create logical device [%u]\n", code(result));
        return result;
    }
    announce("Logical device created");
    vk().vkGetDeviceQueue(m_device, m_queueFamilyIndex, 0, &m_queue);

    VkCommandPoolCreateInfo poolInfo = vkStruct<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    // Lets a single command buffer be reset and recorded again without resetting the whole pool.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = m_queueFamilyIndex;
    result = vk().vkCreateCommandPool(m_device, &poolInfo, nullptr, &m_commandPool);
    if (result != VK_SUCCESS) {
        m_commandPool = VK_NULL_HANDLE;
        std::printf("Failed to create command pool [%u]\n", code(result));
        return result;
    }
    announce("Command pool created");

    std::vector<VkDescriptorPoolSize> poolSizes;
    // Walks the ten core descriptor types from SAMPLER, 0, to STORAGE_BUFFER_DYNAMIC, 9, and
    // relies on their values being consecutive. A factor of 2 gives room for 16 descriptors of
    // each type and 16 sets. The factor must be at least 1, as Vulkan does not accept an empty
    // pool.
    for (int type = VK_DESCRIPTOR_TYPE_SAMPLER; type <= VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC; ++type) {
        poolSizes.push_back({static_cast<VkDescriptorType>(type), 8 * descriptorPoolSizeFactor});
    }
    VkDescriptorPoolCreateInfo descriptorPoolInfo =
        vkStruct<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    descriptorPoolInfo.maxSets = 8 * descriptorPoolSizeFactor;
    descriptorPoolInfo.poolSizeCount = static_cast<std::uint32_t>(poolSizes.size());
    descriptorPoolInfo.pPoolSizes = poolSizes.data();
    result = vk().vkCreateDescriptorPool(m_device, &descriptorPoolInfo, nullptr, &m_descriptorPool);
    if (result != VK_SUCCESS) {
        m_descriptorPool = VK_NULL_HANDLE;
        std::printf("Failed to create descriptor pool [%u]\n", code(result));
        return result;
    }
    announce("Descriptor pool created");

    // Declared outside the condition below because cacheInfo points into it until the cache is
    // created.
    std::vector<char> cacheData;
    VkPipelineCacheCreateInfo cacheInfo =
        vkStruct<VkPipelineCacheCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO);
    // Without a path, or when the read fails, the cache starts empty. That costs compile time but
    // does not change the result. Vulkan itself checks the header of the data and ignores a cache
    // from another device or driver.
    if (m_pipelineCachePath && readFile(m_pipelineCachePath->c_str(), cacheData)) {
        std::puts("Vulkan pipeline cache loaded");
        cacheInfo.initialDataSize = cacheData.size();
        cacheInfo.pInitialData = cacheData.data();
    }
    result = vk().vkCreatePipelineCache(m_device, &cacheInfo, nullptr, &m_pipelineCache);
    if (result != VK_SUCCESS) {
        m_pipelineCache = VK_NULL_HANDLE;
        std::printf("Failed to create pipeline cache [%u]\n", code(result));
        return result;
    }
    return VK_SUCCESS;
}

// Asks for the size, then for the data, and writes it out. The path is dereferenced without a
// test, so callers must check that one is set, as shutdown() does. A failure here is silent, since
// losing the cache only slows a later start.
void vkHelper::storePipelineCache() const {
    std::size_t size = 0;
    if (vk().vkGetPipelineCacheData(m_device, m_pipelineCache, &size, nullptr) != VK_SUCCESS) return;
    std::vector<char> data(size);
    if (vk().vkGetPipelineCacheData(m_device, m_pipelineCache, &size, data.data()) != VK_SUCCESS) return;
    // Uses size rather than data.size(), because the second query stores the number of bytes it
    // really wrote.
    if (writeFileAtomic(m_pipelineCachePath->c_str(), data.data(), size)) {
        std::printf("Stored %s [%zukb]\n", m_pipelineCachePath->c_str(), size / 1000);
    }
}

// Destroys users before what they use, with the device after its objects and the instance last.
// The GPU must have finished with them, which holds for work sent through executeCommandBuffers
// because that waits for the queue. A second call finds null handles and empty lists and does
// nothing.
void vkHelper::shutdown() {
    if (m_device != VK_NULL_HANDLE) {
        const auto& api = vk();
        for (VkFramebuffer framebuffer : m_framebuffers) api.vkDestroyFramebuffer(m_device, framebuffer, nullptr);
        for (VkSampler sampler : m_samplers) api.vkDestroySampler(m_device, sampler, nullptr);
        // Views go before their image, and the image before the memory it is bound to.
        for (const Image& image : m_images) {
            for (VkImageView view : image.views) api.vkDestroyImageView(m_device, view, nullptr);
            api.vkDestroyImage(m_device, image.image, nullptr);
            // Memory is null when the allocation failed after the image had been created; buffers
            // below are treated alike.
            if (image.memory != VK_NULL_HANDLE) api.vkFreeMemory(m_device, image.memory, nullptr);
        }
        for (const Buffer& buffer : m_buffers) {
            api.vkDestroyBuffer(m_device, buffer.buffer, nullptr);
            if (buffer.memory != VK_NULL_HANDLE) api.vkFreeMemory(m_device, buffer.memory, nullptr);
        }
        for (VkPipeline pipeline : m_pipelines) api.vkDestroyPipeline(m_device, pipeline, nullptr);
        for (VkPipelineLayout layout : m_pipelineLayouts) api.vkDestroyPipelineLayout(m_device, layout, nullptr);
        for (VkDescriptorSetLayout layout : m_descriptorSetLayouts) {
            api.vkDestroyDescriptorSetLayout(m_device, layout, nullptr);
        }
        // Destroying the pool also frees the descriptor sets taken from it, which is why no list
        // of sets exists.
        if (m_descriptorPool != VK_NULL_HANDLE) {
            api.vkDestroyDescriptorPool(m_device, m_descriptorPool, nullptr);
            m_descriptorPool = VK_NULL_HANDLE;
            announce("Vulkan descriptor pool destroyed");
        }
        if (m_pipelineCache != VK_NULL_HANDLE) {
            // The cache contents can be read only while both the cache and the device exist, so
            // storing comes first.
            if (m_pipelineCachePath) storePipelineCache();
            api.vkDestroyPipelineCache(m_device, m_pipelineCache, nullptr);
            m_pipelineCache = VK_NULL_HANDLE;
            announce("Vulkan pipeline cache destroyed");
        }
        for (VkRenderPass renderPass : m_renderPasses) api.vkDestroyRenderPass(m_device, renderPass, nullptr);
        for (VkShaderModule module : m_shaderModules) api.vkDestroyShaderModule(m_device, module, nullptr);
        // Command buffers that were not freed through destroyCommandBuffer are released with the
        // pool.
        if (m_commandPool != VK_NULL_HANDLE) {
            api.vkDestroyCommandPool(m_device, m_commandPool, nullptr);
            m_commandPool = VK_NULL_HANDLE;
            announce("Vulkan command pool destroyed");
        }
        api.vkDestroyDevice(m_device, nullptr);
        m_device = VK_NULL_HANDLE;
        m_queue = VK_NULL_HANDLE;
        announce("Vulkan logical device destroyed");
    }
    // The lists still hold handles that are now invalid; clearing them keeps a later shutdown() or
    // lookup from touching those.
    m_framebuffers.clear();
    m_samplers.clear();
    m_images.clear();
    m_buffers.clear();
    m_pipelines.clear();
    m_pipelineLayouts.clear();
    m_descriptorSetLayouts.clear();
    m_renderPasses.clear();
    m_shaderModules.clear();
    if (m_instance != VK_NULL_HANDLE) {
        vk().vkDestroyInstance(m_instance, nullptr);
        m_instance = VK_NULL_HANDLE;
        // A physical device belongs to the instance and has no destroy call, so it is just
        // forgotten.
        m_physicalDevice = VK_NULL_HANDLE;
        announce("Vulkan instance destroyed");
    }
}

// Allocates one buffer from the helper's pool. It stays valid until destroyCommandBuffer or
// shutdown().
VkResult vkHelper::createCommandBuffer(VkCommandBuffer& outCommandBuffer, VkCommandBufferLevel level) const {
    if (m_device == VK_NULL_HANDLE || m_commandPool == VK_NULL_HANDLE) return helperPreconditionFailed;
    VkCommandBufferAllocateInfo info =
        vkStruct<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    info.commandPool = m_commandPool;
    info.level = level;
    info.commandBufferCount = 1;
    const VkResult result = vk().vkAllocateCommandBuffers(m_device, &info, &outCommandBuffer);
    if (result != VK_SUCCESS) {
        outCommandBuffer = VK_NULL_HANDLE;
        std::printf("Failed to allocate command buffers [%u]\n", code(result));
    }
    return result;
}

void vkHelper::destroyCommandBuffer(VkCommandBuffer commandBuffer) const {
    // A null buffer or an uninitialised helper is ignored, so cleanup code can call this
    // unconditionally. The buffer must not be executing any more.
    if (m_device == VK_NULL_HANDLE || m_commandPool == VK_NULL_HANDLE || commandBuffer == VK_NULL_HANDLE) return;
    vk().vkFreeCommandBuffers(m_device, m_commandPool, 1, &commandBuffer);
}

// Recording again over an earlier recording implicitly resets the buffer, which the pool's reset
// flag permits.
VkResult vkHelper::beginCommandBuffer(VkCommandBuffer commandBuffer, VkCommandBufferUsageFlags flags) const {
    VkCommandBufferBeginInfo info = vkStruct<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    info.flags = flags;
    const VkResult result = vk().vkBeginCommandBuffer(commandBuffer, &info);
    if (result != VK_SUCCESS) std::printf("Failed to start recording command buffers [%u]\n", code(result));
    return result;
}

VkResult vkHelper::endCommandBuffer(VkCommandBuffer commandBuffer) const {
    const VkResult result = vk().vkEndCommandBuffer(commandBuffer);
    if (result != VK_SUCCESS) std::printf("Failed to end recording command buffers [%u]\n", code(result));
    return result;
}

VkResult vkHelper::executeCommandBuffer(VkCommandBuffer commandBuffer) const {
    return executeCommandBuffers({commandBuffer});
}

// Submits all buffers in one batch, in the order given, and blocks until the GPU is done. Callers
// may therefore read results or destroy resources once it has returned VK_SUCCESS.
VkResult vkHelper::executeCommandBuffers(const std::vector<VkCommandBuffer>& commandBuffers) const {
    if (m_queue == VK_NULL_HANDLE || m_device == VK_NULL_HANDLE) return helperPreconditionFailed;
    const auto& api = vk();
    VkFenceCreateInfo fenceInfo = vkStruct<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    // Created unsignalled, because vkQueueSubmit requires that; the batch signals it on
    // completion.
    VkFence fence = VK_NULL_HANDLE;
    VkResult result = api.vkCreateFence(m_device, &fenceInfo, nullptr, &fence);
    if (result != VK_SUCCESS) {
        std::printf("Failed to end create fence [%u]\n", code(result));
        return result;
    }
    VkSubmitInfo submit = vkStruct<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    submit.commandBufferCount = static_cast<std::uint32_t>(commandBuffers.size());
    submit.pCommandBuffers = commandBuffers.data();
    result = api.vkQueueSubmit(m_queue, 1, &submit, fence);
    // Given its own message because a long-running batch can make the operating system reset the
    // GPU, and less work per submission is then the remedy.
    if (result == VK_ERROR_DEVICE_LOST) {
        std::puts(
            "Failed to submit queue [VK_ERROR_DEVICE_LOST]. Prefiltering likely exceeded the TDRDelay. "
            "Consider reducing the quality of sample, outputResolution, or mipLevels.");
    } else if (result != VK_SUCCESS) {
        std::printf("Failed to submit queue [%d].\n", static_cast<int>(result));
    } else {
        if (m_debugOutput) std::printf("Executing %u command buffers\n", submit.commandBufferCount);
        // Waits without a time limit. A failure here is printed, while the value returned is that
        // of the queue wait below.
        const VkResult waited = api.vkWaitForFences(m_device, 1, &fence, VK_TRUE, UINT64_MAX);
        if (waited != VK_SUCCESS) std::printf("Failed to wait for fence [%u]\n", code(waited));
        result = api.vkQueueWaitIdle(m_queue);
        if (result != VK_SUCCESS) std::printf("Failed to wait for queue [%u]\n", code(result));
    }
    // Reached after a failed submission as well, so the fence is not leaked.
    api.vkDestroyFence(m_device, fence, nullptr);
    return result;
}

// memoryTypeBits has bit i set when type i suits the resource; the choice combines that mask with
// the wanted properties. An empty optional is used for no result because 0 is a valid index.
std::optional<std::uint32_t> vkHelper::getMemoryTypeIndex(const VkMemoryRequirements& requirements,
                                                          VkMemoryPropertyFlags properties) const {
    if (m_physicalDevice == VK_NULL_HANDLE) return std::nullopt;
    return chooseMemoryType(m_memoryProperties, requirements.memoryTypeBits, properties);
}

// Shared by buffers and images. The caller passes the memory field of the entry it has just
// listed, so success is recorded there directly. allocateMessage must contain exactly one %u.
VkResult vkHelper::allocateMemory(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags memoryFlags,
                                  VkDeviceMemory& memory, const char* allocateMessage) {
    const std::optional<std::uint32_t> type = getMemoryTypeIndex(requirements, memoryFlags);
    if (!type) {
        std::printf("Unsupported memory requirements [%u]\n", 0u);
        return helperPreconditionFailed;
    }
    VkMemoryAllocateInfo info = vkStruct<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    info.allocationSize = requirements.size;
    info.memoryTypeIndex = *type;
    const VkResult result = vk().vkAllocateMemory(m_device, &info, nullptr, &memory);
    if (result != VK_SUCCESS) {
        // Null in the tracked entry tells the cleanup code that there is nothing to free.
        memory = VK_NULL_HANDLE;
        std::printf(allocateMessage, code(result));
    }
    return result;
}

// Creates, allocates and binds, with one memory block per buffer. If a later step fails, outBuffer
// stays set and tracked, and shutdown() or destroyBuffer releases it.
VkResult vkHelper::createBufferAndAllocate(VkBuffer& outBuffer, VkDeviceSize byteSize, VkBufferUsageFlags usage,
                                           VkMemoryPropertyFlags memoryFlags, VkSharingMode sharingMode,
                                           VkBufferCreateFlags flags) {
    if (m_device == VK_NULL_HANDLE) return helperPreconditionFailed;
    VkBufferCreateInfo info = vkStruct<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    info.flags = flags;
    info.size = byteSize;
    info.usage = usage;
    info.sharingMode = sharingMode;
    // The family list is read by Vulkan only under concurrent sharing; exclusive buffers ignore
    // it.
    info.queueFamilyIndexCount = 1;
    info.pQueueFamilyIndices = &m_queueFamilyIndex;
    VkResult result = vk().vkCreateBuffer(m_device, &info, nullptr, &outBuffer);
    if (result != VK_SUCCESS) {
        outBuffer = VK_NULL_HANDLE;
        std::printf("Failed to create buffer [%u]\n", code(result));
        return result;
    }
    // Listed before the allocation, so a buffer whose memory cannot be had is still destroyed
    // later.
    m_buffers.push_back({info, outBuffer, VK_NULL_HANDLE});
    VkMemoryRequirements requirements{};
    // The required size can exceed byteSize through alignment, so the allocation uses the driver's
    // figure.
    vk().vkGetBufferMemoryRequirements(m_device, outBuffer, &requirements);
    result = allocateMemory(requirements, memoryFlags, m_buffers.back().memory, "Failed to allocate buffer [%u]\n");
    if (result != VK_SUCCESS) return result;
    result = vk().vkBindBufferMemory(m_device, outBuffer, m_buffers.back().memory, 0);
    if (result != VK_SUCCESS) std::printf("Failed to bind buffer memory [%u]\n", code(result));
    return result;
}

// Finds a buffer that the helper created and that has memory, so one whose allocation failed is
// refused before it can be mapped.
bool vkHelper::trackedBuffer(VkBuffer buffer, const Buffer*& found) const {
    const auto it = std::find_if(m_buffers.begin(), m_buffers.end(), [&](const Buffer& entry) {
        return entry.buffer == buffer && entry.memory != VK_NULL_HANDLE;
    });
    if (it == m_buffers.end()) {
        std::puts("Not a valid buffer");
        return false;
    }
    // Points into m_buffers, so it is valid only until a buffer is created or destroyed.
    found = &*it;
    return true;
}

// Copies size bytes to the start of the buffer. The memory must be host-visible, and host-coherent
// as well because no flush follows. size must be above 0 and within the buffer.
VkResult vkHelper::writeBufferData(VkBuffer buffer, const void* data, std::size_t size) const {
    const Buffer* entry = nullptr;
    if (!trackedBuffer(buffer, entry)) return helperPreconditionFailed;
    void* mapped = nullptr;
    const VkResult result = vk().vkMapMemory(m_device, entry->memory, 0, size, 0, &mapped);
    if (result != VK_SUCCESS) {
        std::printf("Failed to map buffer memory [%u]\n", code(result));
        return result;
    }
    std::memcpy(mapped, data, size);
    vk().vkUnmapMemory(m_device, entry->memory);
    return VK_SUCCESS;
}

// The mapping starts at offset, so mapped already points at the first wanted byte: offset 256 with
// size 64 yields bytes 256 to 319. The memory needs the same properties as for writing, and the
// GPU work that fills it must have completed.
VkResult vkHelper::readBufferData(VkBuffer buffer, void* destination, std::size_t size, std::size_t offset) const {
    const Buffer* entry = nullptr;
    if (!trackedBuffer(buffer, entry)) return helperPreconditionFailed;
    void* mapped = nullptr;
    const VkResult result = vk().vkMapMemory(m_device, entry->memory, offset, size, 0, &mapped);
    if (result != VK_SUCCESS) {
        std::printf("Failed to map buffer memory [%u]\n", code(result));
        return result;
    }
    std::memcpy(destination, mapped, size);
    vk().vkUnmapMemory(m_device, entry->memory);
    return VK_SUCCESS;
}

// Frees a buffer early, for example a staging buffer after its upload. Unknown handles are
// ignored. The search does not ask for memory, so a half-created buffer can be released too.
void vkHelper::destroyBuffer(VkBuffer buffer) {
    const auto it =
        std::find_if(m_buffers.begin(), m_buffers.end(), [&](const Buffer& entry) { return entry.buffer == buffer; });
    if (it == m_buffers.end()) return;
    vk().vkDestroyBuffer(m_device, it->buffer, nullptr);
    if (it->memory != VK_NULL_HANDLE) vk().vkFreeMemory(m_device, it->memory, nullptr);
    // Without the erase, shutdown() would destroy the same handle again.
    m_buffers.erase(it);
}

// Follows the same steps as createBufferAndAllocate, including listing the image before its memory
// exists. For a cube map the caller passes six layers and the cube-compatible flag.
VkResult vkHelper::createImage2DAndAllocate(VkImage& outImage, std::uint32_t width, std::uint32_t height,
                                            VkFormat format, VkImageUsageFlags usage, std::uint32_t levels,
                                            std::uint32_t layers, VkImageTiling tiling,
                                            VkMemoryPropertyFlags memoryFlags, VkSharingMode sharingMode,
                                            VkImageCreateFlags flags) {
    if (m_device == VK_NULL_HANDLE) return helperPreconditionFailed;
    VkImageCreateInfo info = vkStruct<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
    info.flags = flags;
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = levels;
    info.arrayLayers = layers;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = tiling;
    info.usage = usage;
    info.sharingMode = sharingMode;
    // The image starts with undefined contents and no usable layout, so imageBarrier or a render
    // pass must move it to a real layout before it is used.
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkResult result = vk().vkCreateImage(m_device, &info, nullptr, &outImage);
    if (result != VK_SUCCESS) {
        outImage = VK_NULL_HANDLE;
        std::printf("Failed to create image [%u]\n", code(result));
        return result;
    }
    // Keeps the creation info, which later supplies the default view format and the extent for
    // copies.
    m_images.push_back({info, outImage, VK_NULL_HANDLE, {}});
    VkMemoryRequirements requirements{};
    vk().vkGetImageMemoryRequirements(m_device, outImage, &requirements);
    result = allocateMemory(requirements, memoryFlags, m_images.back().memory, "Failed to allocate image [%u]\n");
    if (result != VK_SUCCESS) return result;
    result = vk().vkBindImageMemory(m_device, outImage, m_images.back().memory, 0);
    if (result != VK_SUCCESS) std::printf("Failed to bind image memory [%u]\n", code(result));
    return result;
}

// Accepts only images created by this helper, because the view is stored with its image and
// destroyed just before it.
VkResult vkHelper::createImageView(VkImageView& outView, VkImage image, VkImageSubresourceRange range, VkFormat format,
                                   VkImageViewType viewType, VkComponentMapping swizzle) {
    const auto it =
        std::find_if(m_images.begin(), m_images.end(), [&](const Image& entry) { return entry.image == image; });
    if (m_device == VK_NULL_HANDLE || it == m_images.end()) return helperPreconditionFailed;
    VkImageViewCreateInfo info = vkStruct<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    info.image = image;
    info.viewType = viewType;
    // VK_FORMAT_UNDEFINED stands for the image's own format.
    info.format = format == VK_FORMAT_UNDEFINED ? it->info.format : format;
    info.components = swizzle;
    info.subresourceRange = range;
    return recorded(vk().vkCreateImageView(m_device, &info, nullptr, &outView), outView, it->views,
                    "Failed to create image view [%u]\n");
}

// Null means the image is not tracked. The pointer refers into m_images, so do not keep it across
// the creation of another image.
const VkImageCreateInfo* vkHelper::getCreateInfo(VkImage image) const {
    const auto it =
        std::find_if(m_images.begin(), m_images.end(), [&](const Image& entry) { return entry.image == image; });
    return it == m_images.end() ? nullptr : &it->info;
}

// Takes a copy of info and overwrites the structure type, chain, flags and coordinate mode, so
// callers need to fill in just the filtering, addressing and lod fields.
VkResult vkHelper::createSampler(VkSampler& outSampler, VkSamplerCreateInfo info) {
    if (m_device == VK_NULL_HANDLE) return helperPreconditionFailed;
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    info.pNext = nullptr;
    info.flags = 0;
    info.unnormalizedCoordinates = VK_FALSE;
    return recorded(vk().vkCreateSampler(m_device, &info, nullptr, &outSampler), outSampler, m_samplers,
                    "Failed to create sampler [%u]\n");
}

// Supplies trilinear defaults that a caller can adjust before createSampler.
void vkHelper::fillSamplerCreateInfo(VkSamplerCreateInfo& info) {
    info.magFilter = VK_FILTER_LINEAR;
    info.minFilter = VK_FILTER_LINEAR;
    info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    info.addressModeU = VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    info.addressModeV = VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    info.addressModeW = VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    info.mipLodBias = 0.0f;
    info.anisotropyEnable = VK_FALSE;
    info.maxAnisotropy = 0.0f;
    info.compareEnable = VK_FALSE;
    info.compareOp = VK_COMPARE_OP_ALWAYS;
    info.minLod = 0.0f;
    // Limits sampling to levels 0 and 1: a requested lod of 4 is clamped to 1. A sampler for a
    // deeper mip chain must raise it.
    info.maxLod = 1.0f;
    info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
}

VkResult vkHelper::loadShaderModule(VkShaderModule& outModule, const std::uint32_t* spirv, std::size_t sizeInBytes) {
    // The size is in bytes, not words: 300 SPIR-V words are 1200 bytes. Vulkan demands a multiple
    // of 4, so the check comes before the device sees the data.
    if (!isSpirvBlobSize(sizeInBytes)) {
        std::puts("Invalid SPIR-V blob size");
        return helperPreconditionFailed;
    }
    if (m_device == VK_NULL_HANDLE) return helperPreconditionFailed;
    VkShaderModuleCreateInfo info = vkStruct<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
    info.codeSize = sizeInBytes;
    info.pCode = spirv;
    return recorded(vk().vkCreateShaderModule(m_device, &info, nullptr, &outModule), outModule, m_shaderModules,
                    "Failed to create shader module [%u]\n");
}

// The layout joins the helper's list, so callers must not destroy it themselves.
VkResult vkHelper::createDecriptorSetLayout(VkDescriptorSetLayout& outLayout,
                                            const VkDescriptorSetLayoutCreateInfo& info) {
    if (m_device == VK_NULL_HANDLE) return helperPreconditionFailed;
    return recorded(vk().vkCreateDescriptorSetLayout(m_device, &info, nullptr, &outLayout), outLayout,
                    m_descriptorSetLayouts, "Failed to create descriptor set layout [%u]\n");
}

// The set comes out of the fixed capacity chosen in initialize(), and an exhausted pool makes the
// allocation fail. Its descriptors are undefined until updateDescriptorSets fills them.
VkResult vkHelper::createDescriptorSet(VkDescriptorSet& outSet, VkDescriptorSetLayout layout) const {
    if (m_device == VK_NULL_HANDLE || m_descriptorPool == VK_NULL_HANDLE) return helperPreconditionFailed;
    VkDescriptorSetAllocateInfo info =
        vkStruct<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
    info.descriptorPool = m_descriptorPool;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &layout;
    const VkResult result = vk().vkAllocateDescriptorSets(m_device, &info, &outSet);
    if (result != VK_SUCCESS) {
        outSet = VK_NULL_HANDLE;
        std::printf("Failed to allocate descriptor set [%u]\n", code(result));
    }
    return result;
}

// Takes effect at once on the host and is not recorded in a command buffer, so it must not touch a
// set that pending work uses. The image infos the writes point to need to live only for this call.
void vkHelper::updateDescriptorSets(const std::vector<VkWriteDescriptorSet>& writes,
                                    const std::vector<VkCopyDescriptorSet>& copies) const {
    vk().vkUpdateDescriptorSets(m_device, static_cast<std::uint32_t>(writes.size()), writes.data(),
                                static_cast<std::uint32_t>(copies.size()), copies.data());
}

// Exactly one descriptor set layout is used, so shaders must place their resources in set 0. The
// push constant ranges may be empty.
VkResult vkHelper::createPipelineLayout(VkPipelineLayout& outLayout, VkDescriptorSetLayout setLayout,
                                        const std::vector<VkPushConstantRange>& pushConstantRanges) {
    if (m_device == VK_NULL_HANDLE) return helperPreconditionFailed;
    VkPipelineLayoutCreateInfo info =
        vkStruct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    info.setLayoutCount = 1;
    info.pSetLayouts = &setLayout;
    info.pushConstantRangeCount = static_cast<std::uint32_t>(pushConstantRanges.size());
    info.pPushConstantRanges = pushConstantRanges.data();
    return recorded(vk().vkCreatePipelineLayout(m_device, &info, nullptr, &outLayout), outLayout, m_pipelineLayouts,
                    "Failed to create pipeline layout [%u]\n");
}

// Building through m_pipelineCache lets compiled stages be reused and is what fills the cache
// stored at shutdown. Everything info points to must still be alive here.
VkResult vkHelper::createPipeline(VkPipeline& outPipeline, const VkGraphicsPipelineCreateInfo& info) {
    if (m_device == VK_NULL_HANDLE) return helperPreconditionFailed;
    return recorded(vk().vkCreateGraphicsPipelines(m_device, m_pipelineCache, 1, &info, nullptr, &outPipeline),
                    outPipeline, m_pipelines, "Failed to create pipeline [%u]\n");
}

VkResult vkHelper::createRenderPass(VkRenderPass& outRenderPass, const VkRenderPassCreateInfo& info) {
    if (m_device == VK_NULL_HANDLE) return helperPreconditionFailed;
    return recorded(vk().vkCreateRenderPass(m_device, &info, nullptr, &outRenderPass), outRenderPass, m_renderPasses,
                    "Failed to create renderapass [%u]\n");
}

// The views must come in the order of the render pass's attachments, with matching formats, and
// each must be at least width by height with enough layers.
VkResult vkHelper::createFramebuffer(VkFramebuffer& outFramebuffer, VkRenderPass renderPass, std::uint32_t width,
                                     std::uint32_t height, const std::vector<VkImageView>& views,
                                     std::uint32_t layers) {
    if (m_device == VK_NULL_HANDLE) return helperPreconditionFailed;
    VkFramebufferCreateInfo info = vkStruct<VkFramebufferCreateInfo>(VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO);
    info.renderPass = renderPass;
    info.attachmentCount = static_cast<std::uint32_t>(views.size());
    info.pAttachments = views.data();
    info.width = width;
    info.height = height;
    info.layers = layers;
    return recorded(vk().vkCreateFramebuffer(m_device, &info, nullptr, &outFramebuffer), outFramebuffer, m_framebuffers,
                    "Failed to create framebuffer [%u]\n");
}

// Records a layout change together with the wait it needs: dstStage work waits for srcStage work,
// and the access masks say which writes become visible. An old layout of UNDEFINED lets the driver
// discard the contents, so pass the real one when they matter.
void vkHelper::imageBarrier(VkCommandBuffer commandBuffer, VkImage image, VkImageLayout oldLayout,
                            VkImageLayout newLayout, VkPipelineStageFlags srcStage, VkAccessFlags srcAccess,
                            VkPipelineStageFlags dstStage, VkAccessFlags dstAccess,
                            VkImageSubresourceRange range) const {
    VkImageMemoryBarrier barrier = vkStruct<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
    barrier.srcAccessMask = srcAccess;
    barrier.dstAccessMask = dstAccess;
    barrier.oldLayout = oldLayout;
    barrier.newLayout = newLayout;
    // With both indices ignored, no queue ownership transfer takes place; the helper has just one
    // queue.
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = range;
    vk().vkCmdPipelineBarrier(commandBuffer, srcStage, dstStage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

// Fills mip level 0 of every layer in one copy. The image must already be in TRANSFER_DST_OPTIMAL.
// An image that is not tracked records nothing.
void vkHelper::copyBufferToBasicImage2D(VkCommandBuffer commandBuffer, VkBuffer buffer, VkImage image) const {
    const VkImageCreateInfo* info = getCreateInfo(image);
    if (info == nullptr) return;
    // Zeroed offsets and row lengths mean the data starts at byte 0 and is tightly packed, one
    // layer after another.
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, info->arrayLayers};
    region.imageExtent = info->extent;
    vk().vkCmdCopyBufferToImage(commandBuffer, buffer, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
}

// The image must already be in TRANSFER_SRC_OPTIMAL. The region chooses the mip level, the layers
// and the place in the buffer, so several levels can share one buffer at different offsets.
void vkHelper::copyImage2DToBuffer(VkCommandBuffer commandBuffer, VkImage image, VkBuffer buffer,
                                   const VkBufferImageCopy& region) const {
    vk().vkCmdCopyImageToBuffer(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer, 1, &region);
}

// Clear values are matched by attachment index and used for attachments whose load operation is a
// clear. Attachments that keep earlier contents, as when passes are summed, ignore theirs.
void vkHelper::beginRenderPass(VkCommandBuffer commandBuffer, VkRenderPass renderPass, VkFramebuffer framebuffer,
                               const VkRect2D& area, const std::vector<VkClearValue>& clearValues,
                               VkSubpassContents contents) const {
    VkRenderPassBeginInfo info = vkStruct<VkRenderPassBeginInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO);
    info.renderPass = renderPass;
    info.framebuffer = framebuffer;
    info.renderArea = area;
    info.clearValueCount = static_cast<std::uint32_t>(clearValues.size());
    info.pClearValues = clearValues.data();
    vk().vkCmdBeginRenderPass(commandBuffer, &info, contents);
}

// Binds one set at index firstSet. layout must be compatible with that of the pipeline used for
// the draw. dynamicOffsets needs one entry per dynamic buffer descriptor and is empty for sets
// that hold just image samplers.
void vkHelper::bindDescriptorSet(VkCommandBuffer commandBuffer, VkPipelineLayout layout, VkDescriptorSet set,
                                 VkPipelineBindPoint bindPoint, std::uint32_t firstSet,
                                 const std::vector<std::uint32_t>& dynamicOffsets) const {
    vk().vkCmdBindDescriptorSets(commandBuffer, bindPoint, layout, firstSet, 1, &set,
                                 static_cast<std::uint32_t>(dynamicOffsets.size()), dynamicOffsets.data());
}

}  // namespace IBLLib

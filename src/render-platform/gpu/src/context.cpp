/*
 * Owns one Vulkan device and queue, creates resources on them, records uploads, submits frames and
 * delivers read-backs. One number ties this together: a submission signals the next value of a
 * timeline semaphore, and command buffers, staging space, read-backs and callbacks become free or
 * due once the semaphore reaches theirs. Resource destructors hand their handles to the shared
 * device core, which begin_frame and poll ask to collect. Uploads outside a frame gather in a
 * command buffer submitted ahead of the next frame's. Staging-ring space and callbacks depend on
 * poll being called.
 */
#include "render_platform/gpu/context.hpp"

#include "render_platform/gpu/binding.hpp"
#include "render_platform/gpu/device_selection.hpp"
#include "render_platform/gpu/frame.hpp"
#include "render_platform/gpu/pipeline.hpp"
#include "render_platform/gpu/process_settings.hpp"
#include "render_platform/gpu/shader.hpp"
#include "render_platform/gpu/vk_low_level.hpp"

#include <vorrik_log/log.hpp>
#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace render_platform::gpu {
namespace {

constexpr std::string_view log_target = "render_platform::gpu";
constexpr const char* validation_layer = "VK_LAYER_KHRONOS_validation";
// 16 x 1,048,576 = 16,777,216 bytes. A larger upload bypasses the ring and gets a buffer of its
// own in stage.
constexpr std::uint64_t staging_capacity = std::uint64_t{16} << 20;
// Vulkan wants a buffer-to-image copy to start at a multiple of the texel block size; 16 covers
// blocks of 1, 2, 4, 8 and 16 bytes.
constexpr std::uint64_t staging_alignment = 16;

// The first call asks for the count, the second fills the list. The vector starts zeroed, so an
// entry the driver leaves unfilled has an empty name and does not match.
bool has_extension(VkPhysicalDevice physical, const char* name) {
    std::uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> extensions(count);
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, extensions.data());
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
}

bool has_layer(const char* name) {
    std::uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    return std::any_of(layers.begin(), layers.end(),
                       [&](const VkLayerProperties& l) { return std::strcmp(l.layerName, name) == 0; });
}

/// The first family that draws and computes and that `also` accepts.
std::optional<std::uint32_t> graphics_compute_family(VkPhysicalDevice physical,
                                                     const std::function<bool(std::uint32_t)>& also = {}) {
    std::uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, families.data());
    // Both bits must sit in the same family, because the context creates a single queue. `also` is
    // asked just about families that pass this test, and an empty `also` accepts them.
    const VkQueueFlags wanted = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
    for (std::uint32_t i = 0; i < count; ++i)
        if ((families[i].queueFlags & wanted) == wanted && (!also || also(i))) return i;
    return std::nullopt;
}

// The feature structures Vulkan fills or reads as one linked list: core, then 1.2, then 1.3. They
// start with all features off, so the same type serves for querying a device and for listing what
// to enable.
struct FeatureChain {
    VkPhysicalDeviceVulkan13Features v13 = vk_struct<VkPhysicalDeviceVulkan13Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES);
    VkPhysicalDeviceVulkan12Features v12 = vk_struct<VkPhysicalDeviceVulkan12Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES);
    VkPhysicalDeviceFeatures2 core = vk_struct<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
    FeatureChain() {
        core.pNext = &v12;
        v12.pNext = &v13;
    }
    // A copy would keep pNext pointers into the original object, so copying is ruled out.
    FeatureChain(const FeatureChain&) = delete;
};

VkBufferUsageFlags vk_usage(BufferUsage usage) {
    // Both transfer directions are added whatever the caller asked for, so that staged writes and
    // read-backs work on buffers that did not request them.
    VkBufferUsageFlags flags = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (has(usage, BufferUsage::vertex)) flags |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (has(usage, BufferUsage::index)) flags |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    if (has(usage, BufferUsage::uniform)) flags |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    if (has(usage, BufferUsage::storage)) flags |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (has(usage, BufferUsage::indirect)) flags |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
    return flags;
}

VkImageUsageFlags vk_usage(ImageUsage usage) {
    // As for buffers, copies in and out are possible without being requested.
    VkImageUsageFlags flags = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (has(usage, ImageUsage::sampled)) flags |= VK_IMAGE_USAGE_SAMPLED_BIT;
    if (has(usage, ImageUsage::storage)) flags |= VK_IMAGE_USAGE_STORAGE_BIT;
    if (has(usage, ImageUsage::color_attachment)) flags |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (has(usage, ImageUsage::depth_attachment)) flags |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    return flags;
}

// The format features a device must report before create_image accepts the usage. The transfer
// uses that vk_usage adds are not part of this test.
VkFormatFeatureFlags needed_features(ImageUsage usage) {
    VkFormatFeatureFlags flags = 0;
    if (has(usage, ImageUsage::sampled)) flags |= VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
    if (has(usage, ImageUsage::storage)) flags |= VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT;
    if (has(usage, ImageUsage::color_attachment)) flags |= VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT;
    if (has(usage, ImageUsage::depth_attachment)) flags |= VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT;
    return flags;
}

VkImageViewType view_type(ImageKind kind, std::uint32_t layers) {
    switch (kind) {
        case ImageKind::d2:
            return VK_IMAGE_VIEW_TYPE_2D;
        case ImageKind::d2_array:
            return VK_IMAGE_VIEW_TYPE_2D_ARRAY;
        case ImageKind::cube:
            // Six layers make one cube; 12 make an array of two, which needs the imageCubeArray
            // feature that create_device turns on where the device has it.
            return layers > 6 ? VK_IMAGE_VIEW_TYPE_CUBE_ARRAY : VK_IMAGE_VIEW_TYPE_CUBE;
    }
    return VK_IMAGE_VIEW_TYPE_2D;
}

VkImageAspectFlags aspect_of(Format format) {
    return format_info(format).depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

// Does not check the range: Image::view does so for parts of an image, while create_image passes
// the whole of it. The raw handle belongs to the caller, which stores it in a state object whose
// destructor retires it.
VkImageView make_view(detail::DeviceCore& core, const detail::ImageState& image, ImageKind kind, std::uint32_t base,
                      std::uint32_t count, std::uint32_t base_mip, std::uint32_t mip_count) {
    auto info = vk_struct<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    info.image = image.image;
    info.viewType = view_type(kind, count);
    info.format = format_info(image.desc.format).vk;
    info.subresourceRange = {aspect_of(image.desc.format), base_mip, mip_count, base, count};
    VkImageView view = VK_NULL_HANDLE;
    vk_call(core.calls, "vkCreateImageView", [&] { return vkCreateImageView(core.device, &info, nullptr, &view); });
    return view;
}

VkFilter vk_filter(Filter f) { return f == Filter::nearest ? VK_FILTER_NEAREST : VK_FILTER_LINEAR; }

VkSamplerAddressMode vk_address(AddressMode mode) {
    switch (mode) {
        case AddressMode::clamp_to_edge:
            return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        case AddressMode::repeat:
            return VK_SAMPLER_ADDRESS_MODE_REPEAT;
        case AddressMode::mirrored_repeat:
            return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    }
    return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

}  // namespace

namespace detail {

// Commands already recorded or submitted may still use the buffer, so nothing is destroyed here.
// The core receives the handles and releases them when it collects.
BufferState::~BufferState() {
    Retired retired;
    retired.buffer = buffer;
    retired.allocation = allocation;
    // Set by adopt_buffer alone; memory from the allocator travels in `allocation` instead.
    retired.memory = adopted_memory;
    core->retire(retired);
}

ImageState::~ImageState() {
    Retired retired;
    // A borrowed image stays with its owner, but the view made for it belongs to this state and is
    // retired either way.
    if (!borrowed) retired.image = image;
    retired.view = view;
    retired.allocation = allocation;
    core->retire(retired);
}

ViewState::~ViewState() {
    Retired retired;
    retired.view = view;
    // The core is reached through the image, which this state keeps alive. The body runs before
    // that reference is dropped, so the view is retired ahead of an image that has no other user.
    image->core->retire(retired);
}

SamplerState::~SamplerState() {
    Retired retired;
    retired.sampler = sampler;
    core->retire(retired);
}

}  // namespace detail

// Empty for device-located buffers even when their memory happens to be mapped, which is how
// write_buffer decides between a plain memcpy and a staged copy. The span covers the requested
// size, not any padding in the allocation.
std::span<std::byte> Buffer::mapped() const noexcept {
    if (state_->allocation.mapped == nullptr || state_->desc.location == MemoryLocation::device) return {};
    return {state_->allocation.mapped, static_cast<std::size_t>(state_->desc.size)};
}

VkDeviceMemory Buffer::memory() const noexcept {
    return state_->adopted_memory != VK_NULL_HANDLE ? state_->adopted_memory : state_->allocation.memory;
}

// Shares the view over all layers and mips that was made with the image, so this call creates
// nothing.
ImageView Image::view() const { return ImageView(state_, nullptr, state_->view); }

ImageView Image::view(ImageKind kind, std::uint32_t base, std::uint32_t count) const {
    return view(kind, base, count, 0, state_->desc.mip_levels);
}

// Creates a new Vulkan view on each call, even for a range asked for before, so a view needed
// every frame is better kept. The layer and mip ranges must be non-empty and lie within the image:
// base 4 with count 3 is refused on 6 layers, because 4 + 3 = 7.
ImageView Image::view(ImageKind kind, std::uint32_t base, std::uint32_t count, std::uint32_t base_mip,
                      std::uint32_t mip_count) const {
    if (count == 0 || base + count > state_->desc.layers)
        throw GpuError(fmt::format("image \"{}\": layers {}..{} outside its {} layers", state_->desc.label, base,
                                   base + count, state_->desc.layers));
    if (mip_count == 0 || base_mip + mip_count > state_->desc.mip_levels)
        throw GpuError(fmt::format("image \"{}\": mip levels {}..{} outside its {} levels", state_->desc.label,
                                   base_mip, base_mip + mip_count, state_->desc.mip_levels));
    auto owned = std::make_shared<detail::ViewState>();
    owned->view = make_view(*state_->core, *state_, kind, base, count, base_mip, mip_count);
    owned->base_mip = base_mip;
    owned->image = state_;
    // A view of its own gets an id of its own, so that two views of one image can be told apart.
    owned->id = state_->core->next_id();
    const VkImageView handle = owned->view;
    return ImageView(state_, std::move(owned), handle);
}

std::unique_ptr<GpuContext> GpuContext::create(const ContextOptions& options) {
    // The loader and lavapipe read the environment while a device is made.
    static std::mutex creation;
    const std::lock_guard lock(creation);
    // Has to come before the instance is created, since the settings are read from the environment
    // during that step.
    if (options.process_settings) apply_process_settings(options.expected_contexts);
    try {
        // Creation failures of type GpuError, such as a failing Vulkan call, leave as
        // NoUsableDevice, so a caller has one type to catch. One that already has that type passes
        // unchanged, and other exceptions, such as std::bad_alloc, are not converted.
        return std::make_unique<GpuContext>(Private{}, options);
    } catch (const NoUsableDevice&) {
        throw;
    } catch (const GpuError& error) {
        throw NoUsableDevice(error.what());
    }
}

GpuContext::GpuContext(Private, const ContextOptions& options)
    : label_(options.label),
      can_present_(options.can_present),
      presents_(static_cast<bool>(options.can_present)),
      core_(std::make_shared<detail::DeviceCore>()) {
    try {
        create_instance(options);
        choose_device();
        create_device();
    } catch (...) {
        // A constructor that throws does not get its destructor run, so the parts built so far are
        // released here. teardown therefore has to cope with a missing device, pool or semaphore.
        teardown();
        throw;
    }
}

GpuContext::~GpuContext() { teardown(); }

// The order matters. Waiting for the device comes first so that nothing is in use; then the
// members that hold resources let go, which retires their handles; then the core collects them.
// The caches must go while core_ is still set, because BindingCache retires its pools through it.
void GpuContext::teardown() noexcept {
    if (core_->device != VK_NULL_HANDLE) vkDeviceWaitIdle(core_->device);
    readbacks_.clear();
    // Callbacks that have not come due are dropped without being run.
    callbacks_.clear();
    staging_ = Buffer();
    staging_spans_.clear();
    bindings_.reset();
    pipelines_.reset();
    shaders_.reset();
    // The largest value marks all retired objects as due, which is right because the device is
    // idle.
    core_->collect(~std::uint64_t{0});
    // Resources the caller still holds share the core and can outlive the context; the flag tells
    // the core that the context is gone.
    core_->orphaned.store(true, std::memory_order_release);
    if (core_->device != VK_NULL_HANDLE) {
        // Destroying the pool frees the command buffers in command_slots_ too. The device itself
        // is not destroyed here, as the core may still be shared.
        if (command_pool_ != VK_NULL_HANDLE) vkDestroyCommandPool(core_->device, command_pool_, nullptr);
        if (timeline_ != VK_NULL_HANDLE) vkDestroySemaphore(core_->device, timeline_, nullptr);
    }
    command_pool_ = VK_NULL_HANDLE;
    timeline_ = VK_NULL_HANDLE;
    core_.reset();
}

// Vulkan may call this from whichever thread made the offending call, hence the lock around the
// list. `user` is the device core and not the context, since the core holds the messenger.
VKAPI_ATTR VkBool32 VKAPI_CALL GpuContext::on_validation(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                          VkDebugUtilsMessageTypeFlagsEXT,
                                                          const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                          void* user) {
    auto& core = *static_cast<detail::DeviceCore*>(user);
    const std::string message = data->pMessage != nullptr ? data->pMessage : "";
    if (severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)
        vorrik_log::error("vulkan", "{}", message);
    else
        vorrik_log::warn("vulkan", "{}", message);
    const std::lock_guard lock(core.validation_mutex);
    core.validation_messages.push_back(message);
    // VK_FALSE lets the Vulkan call that raised the message carry on.
    return VK_FALSE;
}

void GpuContext::create_instance(const ContextOptions& options) {
    std::vector<const char*> layers;
    std::vector<const char*> extensions;
    if (options.validation) {
        if (!has_layer(validation_layer)) throw NoUsableDevice("the validation layer VK_LAYER_KHRONOS_validation is not installed");
        layers.push_back(validation_layer);
        extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }
    // The pointers refer to strings inside `options`, which must stay unchanged until
    // vkCreateInstance returns.
    for (const std::string& name : options.instance_extensions) extensions.push_back(name.c_str());
    auto app = vk_struct<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
    app.pApplicationName = label_.c_str();
    app.pEngineName = "render_platform";
    app.apiVersion = VK_API_VERSION_1_3;
    auto messenger = vk_struct<VkDebugUtilsMessengerCreateInfoEXT>(VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT);
    messenger.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    messenger.pfnUserCallback = &GpuContext::on_validation;
    messenger.pUserData = core_.get();
    auto info = vk_struct<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
    info.pApplicationInfo = &app;
    info.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
    info.ppEnabledLayerNames = layers.data();
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    // A messenger chained here reports problems in vkCreateInstance and vkDestroyInstance
    // themselves, which the messenger object created below cannot cover.
    if (options.validation) info.pNext = &messenger;
    vk_call(core_->calls, "vkCreateInstance", [&] { return vkCreateInstance(&info, nullptr, &core_->instance); });
    if (options.validation) {
        // Functions of an extension are looked up through the instance, because the loader need
        // not export them.
        const auto create_messenger = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(core_->instance, "vkCreateDebugUtilsMessengerEXT"));
        vk_call(core_->calls, "vkCreateDebugUtilsMessengerEXT",
                [&] { return create_messenger(core_->instance, &messenger, nullptr, &core_->messenger); });
        // Without validation these three pointers stay null, and begin_label, end_label and
        // name_object then do nothing.
        begin_label_ = reinterpret_cast<PFN_vkCmdBeginDebugUtilsLabelEXT>(
            vkGetInstanceProcAddr(core_->instance, "vkCmdBeginDebugUtilsLabelEXT"));
        end_label_ = reinterpret_cast<PFN_vkCmdEndDebugUtilsLabelEXT>(
            vkGetInstanceProcAddr(core_->instance, "vkCmdEndDebugUtilsLabelEXT"));
        name_object_ = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
            vkGetInstanceProcAddr(core_->instance, "vkSetDebugUtilsObjectNameEXT"));
    }
}

void GpuContext::choose_device() {
    std::uint32_t count = 0;
    vk_call(core_->calls, "vkEnumeratePhysicalDevices",
            [&] { return vkEnumeratePhysicalDevices(core_->instance, &count, nullptr); });
    std::vector<VkPhysicalDevice> devices(count);
    vk_call(core_->calls, "vkEnumeratePhysicalDevices",
            [&] { return vkEnumeratePhysicalDevices(core_->instance, &count, devices.data()); });
    // Built in the order of `devices`, so the chosen index is valid for both lists.
    std::vector<DeviceCandidate> candidates;
    for (VkPhysicalDevice physical : devices) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(physical, &properties);
        FeatureChain features;
        vkGetPhysicalDeviceFeatures2(physical, &features.core);
        DeviceCandidate candidate;
        candidate.name = properties.deviceName;
        candidate.type = properties.deviceType;
        candidate.api_version = properties.apiVersion;
        candidate.graphics_compute_queue = queue_family(physical).has_value();
        candidate.dynamic_rendering = features.v13.dynamicRendering == VK_TRUE;
        candidate.synchronization2 = features.v13.synchronization2 == VK_TRUE;
        candidate.timeline_semaphore = features.v12.timelineSemaphore == VK_TRUE;
        candidate.shader_clip_distance = features.core.features.shaderClipDistance == VK_TRUE;
        candidates.push_back(std::move(candidate));
    }
    // The qualifier is needed: inside the class the plain name finds this member function and
    // hides the free one.
    const DeviceChoice choice = gpu::choose_device(candidates);
    if (!choice.index) throw NoUsableDevice(choice.reason);
    core_->physical = devices[*choice.index];
    device_name_ = candidates[*choice.index].name;
    // A CPU device type means a software renderer, such as lavapipe.
    features_.software = candidates[*choice.index].type == VK_PHYSICAL_DEVICE_TYPE_CPU;
}

// Used to judge candidates in choose_device and again in create_device, so the two must reach the
// same answer for the same device. A context that presents also needs the swapchain extension and
// a family that can_present_ accepts.
std::optional<std::uint32_t> GpuContext::queue_family(VkPhysicalDevice physical) const {
    if (!presents_) return graphics_compute_family(physical);
    if (!has_extension(physical, VK_KHR_SWAPCHAIN_EXTENSION_NAME)) return std::nullopt;
    // One queue does everything, presentation included.
    return graphics_compute_family(physical, [&](std::uint32_t family) { return can_present_(core_->instance, physical, family); });
}

void GpuContext::create_device() {
    VkPhysicalDevice physical = core_->physical;
    // Dereferenced without a test: choose_device ran the same search, and a chosen device is
    // expected to have such a family.
    queue_family_ = *queue_family(physical);
    FeatureChain supported;
    vkGetPhysicalDeviceFeatures2(physical, &supported.core);
    features_.texture_compression_bc = supported.core.features.textureCompressionBC == VK_TRUE;
    features_.external_memory_fd = has_extension(physical, VK_KHR_EXTERNAL_MEMORY_FD_EXTENSION_NAME);

    // vkCreateDevice fails when asked for a feature the device lacks. Optional features are
    // therefore copied from `supported`, while clip distance, timeline semaphores, dynamic
    // rendering and synchronization2 are demanded outright; these four were reported to the device
    // choice.
    FeatureChain enabled;
    enabled.core.features.shaderClipDistance = VK_TRUE;
    enabled.core.features.textureCompressionBC = supported.core.features.textureCompressionBC;
    enabled.core.features.independentBlend = supported.core.features.independentBlend;
    enabled.core.features.imageCubeArray = supported.core.features.imageCubeArray;
    enabled.core.features.fragmentStoresAndAtomics = supported.core.features.fragmentStoresAndAtomics;
    enabled.core.features.multiDrawIndirect = supported.core.features.multiDrawIndirect;
    enabled.core.features.drawIndirectFirstInstance = supported.core.features.drawIndirectFirstInstance;
    enabled.v12.timelineSemaphore = VK_TRUE;
    enabled.v13.dynamicRendering = VK_TRUE;
    enabled.v13.synchronization2 = VK_TRUE;
    enabled.v13.maintenance4 = supported.v13.maintenance4;

    std::vector<const char*> extensions;
    if (features_.external_memory_fd) extensions.push_back(VK_KHR_EXTERNAL_MEMORY_FD_EXTENSION_NAME);
    if (presents_) extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    const float priority = 1.0f;
    auto queue = vk_struct<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
    queue.queueFamilyIndex = queue_family_;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    auto info = vk_struct<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
    // The whole chain goes in through pNext. Vulkan then requires pEnabledFeatures to be null, as
    // the zeroed structure leaves it.
    info.pNext = &enabled.core;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    vk_call(core_->calls, "vkCreateDevice", [&] {
        // The same mutex guards name_object, so creating a device and naming an object do not
        // overlap, even between two contexts.
        const std::lock_guard lock(detail::device_list_mutex());
        return vkCreateDevice(physical, &info, nullptr, &core_->device);
    });
    vkGetDeviceQueue(core_->device, queue_family_, 0, &queue_);

    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(physical, &properties);
    const VkPhysicalDeviceLimits& l = properties.limits;
    limits_.min_uniform_offset_alignment = l.minUniformBufferOffsetAlignment;
    limits_.min_storage_offset_alignment = l.minStorageBufferOffsetAlignment;
    limits_.max_image_dimension_2d = l.maxImageDimension2D;
    limits_.max_image_array_layers = l.maxImageArrayLayers;
    limits_.max_push_constants_size = l.maxPushConstantsSize;
    limits_.max_bound_descriptor_sets = l.maxBoundDescriptorSets;
    limits_.max_uniform_buffer_range = l.maxUniformBufferRange;
    limits_.max_storage_buffer_range = l.maxStorageBufferRange;
    limits_.max_compute_workgroup_invocations = l.maxComputeWorkGroupInvocations;
    for (int i = 0; i < 3; ++i) limits_.max_compute_workgroup_size[i] = l.maxComputeWorkGroupSize[i];
    limits_.max_color_attachments = l.maxColorAttachments;
    limits_.max_storage_textures_per_shader_stage = l.maxPerStageDescriptorStorageImages;

    vkGetPhysicalDeviceMemoryProperties(physical, &memory_properties_);
    // Owned by the core and not by the context, so a resource that outlives the context can still
    // give its memory back.
    core_->allocator = std::make_unique<MemoryAllocator>(core_->device, memory_properties_, core_->calls);

    // The semaphore starts at 0, the zeroed structure's initial value. Submissions signal rising
    // values, so one counter tells how far the GPU has got.
    auto timeline_type = vk_struct<VkSemaphoreTypeCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO);
    timeline_type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    auto semaphore = vk_struct<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
    semaphore.pNext = &timeline_type;
    vk_call(core_->calls, "vkCreateSemaphore",
            [&] { return vkCreateSemaphore(core_->device, &semaphore, nullptr, &timeline_); });
    auto pool = vk_struct<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    // Lets acquire_commands reset one finished command buffer while others from the pool are still
    // running.
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = queue_family_;
    vk_call(core_->calls, "vkCreateCommandPool",
            [&] { return vkCreateCommandPool(core_->device, &pool, nullptr, &command_pool_); });

    shaders_ = std::make_unique<ShaderCompiler>();
    // The caches receive the context itself, so they are made after the device, limits and
    // allocator they may ask it for.
    pipelines_ = std::make_unique<PipelineCache>(*this);
    bindings_ = std::make_unique<BindingCache>(*this);
}

VkFormatFeatureFlags GpuContext::format_features(Format format) const {
    VkFormatProperties properties;
    vkGetPhysicalDeviceFormatProperties(core_->physical, format_info(format).vk, &properties);
    // Optimal tiling is what create_image uses; support for linear tiling can differ and is not
    // reported.
    return properties.optimalTilingFeatures;
}

RawVulkan GpuContext::raw() const noexcept {
    return RawVulkan{core_->instance, core_->physical, core_->device, queue_, queue_family_};
}

// Returns a copy made under the lock, since messages may arrive from other threads while the
// caller reads.
std::vector<std::string> GpuContext::validation_messages() const {
    const std::lock_guard lock(core_->validation_mutex);
    return core_->validation_messages;
}

void GpuContext::begin_label(VkCommandBuffer commands, std::string_view name) const {
    if (begin_label_ == nullptr) return;
    // A string_view need not end in a zero, but Vulkan expects one. The stack copy adds it without
    // a heap allocation and cuts long names: 200 bytes become 127 plus the terminator.
    char text[128];
    const std::size_t length = std::min(name.size(), sizeof(text) - 1);
    std::memcpy(text, name.data(), length);
    text[length] = '\0';
    auto label = vk_struct<VkDebugUtilsLabelEXT>(VK_STRUCTURE_TYPE_DEBUG_UTILS_LABEL_EXT);
    label.pLabelName = text;
    begin_label_(commands, &label);
}

void GpuContext::end_label(VkCommandBuffer commands) const {
    if (end_label_ != nullptr) end_label_(commands);
}

void GpuContext::name_object(VkObjectType type, std::uint64_t handle, std::string_view label) const {
    if (name_object_ == nullptr || label.empty()) return;
    // The copy supplies the terminating zero that a string_view may lack.
    const std::string text(label);
    auto info = vk_struct<VkDebugUtilsObjectNameInfoEXT>(VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT);
    info.objectType = type;
    info.objectHandle = handle;
    info.pObjectName = text.c_str();
    const std::lock_guard lock(detail::device_list_mutex());
    name_object_(core_->device, &info);
}

// Creates the buffer, asks which memory it needs, allocates that and binds the two. When a step
// throws, the state's destructor retires whatever had been made.
Buffer GpuContext::create_buffer(const BufferDesc& desc) {
    if (desc.size == 0) throw GpuError(fmt::format("buffer \"{}\": size 0", desc.label));
    if (desc.exportable && !features_.external_memory_fd)
        throw GpuError(fmt::format("buffer \"{}\": exportable memory needs VK_KHR_external_memory_fd", desc.label));
    auto state = std::make_shared<detail::BufferState>();
    // Must be set before anything below can throw, as the destructor of the state reaches the core
    // through it.
    state->core = core_;
    state->desc = desc;
    state->id = core_->next_id();
    auto info = vk_struct<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    info.size = desc.size;
    info.usage = vk_usage(desc.usage);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    auto external = vk_struct<VkExternalMemoryBufferCreateInfo>(VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_BUFFER_CREATE_INFO);
    if (desc.exportable) {
        // Vulkan wants the handle type declared on the buffer as well as on its memory. `external`
        // sits outside the branch because info.pNext still points to it at the create call.
        external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
        info.pNext = &external;
    }
    vk_call(core_->calls, "vkCreateBuffer",
            [&] { return vkCreateBuffer(core_->device, &info, nullptr, &state->buffer); });
    AllocationRequest request;
    vkGetBufferMemoryRequirements(core_->device, state->buffer, &request.requirements);
    request.location = desc.location;
    // Buffers are linear and images here are not; Vulkan's bufferImageGranularity limits how close
    // the two kinds may lie in one memory block.
    request.linear = true;
    request.exportable = desc.exportable;
    if (desc.exportable) request.dedicated_buffer = state->buffer;
    state->allocation = core_->allocator->allocate(request);
    vk_call(core_->calls, "vkBindBufferMemory", [&] {
        return vkBindBufferMemory(core_->device, state->buffer, state->allocation.memory, state->allocation.offset);
    });
    name_object(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<std::uint64_t>(state->buffer), desc.label);
    return Buffer(std::move(state));
}

// Takes over both handles: the state's destructor retires the buffer and its memory, so the caller
// must not destroy them. There is no mapped allocation, so write_buffer goes through staging, for
// which the buffer needs transfer-destination usage. `desc` is taken at its word.
Buffer GpuContext::adopt_buffer(VkBuffer buffer, VkDeviceMemory memory, const BufferDesc& desc) {
    auto state = std::make_shared<detail::BufferState>();
    state->core = core_;
    state->buffer = buffer;
    state->adopted_memory = memory;
    state->desc = desc;
    state->id = core_->next_id();
    return Buffer(std::move(state));
}

// Checks the description against the device before any Vulkan object exists, then creates,
// allocates, binds and makes the default view.
Image GpuContext::create_image(const ImageDesc& desc) {
    const FormatInfo& info = format_info(desc.format);
    // Throws, so code after a refused check does not run, and a later check can count on the
    // earlier ones.
    const auto refuse = [&](std::string_view why) {
        throw GpuError(fmt::format("image \"{}\" ({} x {} {}): {}", desc.label, desc.width, desc.height, info.name, why));
    };
    if (desc.width == 0 || desc.height == 0 || desc.width > limits_.max_image_dimension_2d ||
        desc.height > limits_.max_image_dimension_2d)
        refuse(fmt::format("size outside 1..{}", limits_.max_image_dimension_2d));
    if (desc.layers == 0 || desc.layers > limits_.max_image_array_layers) refuse("layer count outside the device's range");
    // 512 x 512 with 12 layers passes as two cubes; 512 x 256, or 8 layers, does not.
    if (desc.kind == ImageKind::cube && (desc.layers % 6 != 0 || desc.width != desc.height))
        refuse("a cube needs square faces and a multiple of 6 layers");
    if (desc.kind == ImageKind::d2 && desc.layers != 1) refuse("a 2D image has one layer; use d2_array");
    if (desc.mip_levels == 0 || desc.mip_levels > kMaxMipLevels) refuse(fmt::format("mip level count outside 1..{}", kMaxMipLevels));
    const VkFormatFeatureFlags needed = needed_features(desc.usage);
    // Compares with the full mask, so a format that supports just some of the requested uses is
    // refused.
    if ((format_features(desc.format) & needed) != needed) refuse("the device does not support this use of the format");

    auto state = std::make_shared<detail::ImageState>();
    state->core = core_;
    state->desc = desc;
    state->id = core_->next_id();
    auto create = vk_struct<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
    // Without this flag Vulkan does not allow cube views of the image.
    create.flags = desc.kind == ImageKind::cube ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
    create.imageType = VK_IMAGE_TYPE_2D;
    create.format = info.vk;
    create.extent = {desc.width, desc.height, 1};
    create.mipLevels = desc.mip_levels;
    create.arrayLayers = desc.layers;
    create.samples = VK_SAMPLE_COUNT_1_BIT;
    create.tiling = VK_IMAGE_TILING_OPTIMAL;
    create.usage = vk_usage(desc.usage);
    create.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    create.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    vk_call(core_->calls, "vkCreateImage", [&] { return vkCreateImage(core_->device, &create, nullptr, &state->image); });
    AllocationRequest request;
    vkGetImageMemoryRequirements(core_->device, state->image, &request.requirements);
    request.location = MemoryLocation::device;
    request.linear = false;
    state->allocation = core_->allocator->allocate(request);
    vk_call(core_->calls, "vkBindImageMemory", [&] {
        return vkBindImageMemory(core_->device, state->image, state->allocation.memory, state->allocation.offset);
    });
    name_object(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<std::uint64_t>(state->image), desc.label);
    // Comes last because Vulkan requires memory to be bound before a view is created.
    state->view = make_view(*core_, *state, desc.kind, 0, desc.layers, 0, desc.mip_levels);
    return Image(std::move(state));
}

// Wraps an image that someone else owns. The caller keeps it alive for as long as this object, its
// views or commands using them need it, and its format, layers and mip levels must match `desc`,
// from which the view is built.
Image GpuContext::borrow_image(VkImage image, const ImageDesc& desc) {
    auto state = std::make_shared<detail::ImageState>();
    state->core = core_;
    state->desc = desc;
    state->id = core_->next_id();
    state->image = image;
    // Set before make_view, which can throw: the destructor then leaves the image alone.
    state->borrowed = true;
    state->view = make_view(*core_, *state, desc.kind, 0, desc.layers, 0, desc.mip_levels);
    return Image(std::move(state));
}

Sampler GpuContext::create_sampler(const SamplerDesc& desc) {
    auto info = vk_struct<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
    info.magFilter = vk_filter(desc.mag);
    info.minFilter = vk_filter(desc.min);
    info.mipmapMode = desc.mipmap == Filter::nearest ? VK_SAMPLER_MIPMAP_MODE_NEAREST : VK_SAMPLER_MIPMAP_MODE_LINEAR;
    info.addressModeU = info.addressModeV = info.addressModeW = vk_address(desc.address);
    info.compareEnable = desc.compare ? VK_TRUE : VK_FALSE;
    // Has an effect just when compareEnable is on. Anisotropy and the lowest mip level stay at the
    // zeroed structure's off and 0.
    info.compareOp = desc.compare_op;
    info.maxLod = desc.max_lod;
    auto state = std::make_shared<detail::SamplerState>();
    state->core = core_;
    state->id = core_->next_id();
    vk_call(core_->calls, "vkCreateSampler",
            [&] { return vkCreateSampler(core_->device, &info, nullptr, &state->sampler); });
    name_object(VK_OBJECT_TYPE_SAMPLER, reinterpret_cast<std::uint64_t>(state->sampler), desc.label);
    return Sampler(std::move(state));
}

// Sets the submission after which an object released now may be destroyed. With 7 submissions made
// and commands being recorded, those may still refer to the object, so the tag is 8; with nothing
// recording it is 7. Call this after a change to frame_open_, transfer_ or submitted_, or objects
// get a stale tag.
void GpuContext::update_retire_tag() noexcept {
    const bool pending = frame_open_ || transfer_ != VK_NULL_HANDLE;
    core_->retire_after.store(pending ? submitted_ + 1 : submitted_, std::memory_order_release);
}

// Finds room for `size` bytes that the next submission will read and returns the buffer with the
// offset in it. Ring space is given back in poll, so a caller that uploads without polling ends up
// with separate buffers.
std::pair<Buffer, std::uint64_t> GpuContext::stage(std::uint64_t size) {
    const std::uint64_t next = submitted_ + 1;
    if (size <= staging_capacity) {
        // The ring is made at the first upload that fits it, so a context that stages nothing does
        // not pay for it.
        if (!staging_) {
            staging_ = create_buffer({"staging ring", staging_capacity, BufferUsage::copy_src, MemoryLocation::upload});
        }
        std::optional<std::uint64_t> start;
        // With no span in use the head returns to the start, which makes the full capacity
        // available in one piece.
        if (staging_spans_.empty()) staging_head_ = 0;
        const std::uint64_t tail = staging_spans_.empty() ? 0 : staging_spans_.front().start;
        // A head at 100 moves up to 112.
        const std::uint64_t aligned = align_up(staging_head_, staging_alignment);
        const bool wrapped = !staging_spans_.empty() && staging_head_ < tail;
        if (wrapped) {
            if (aligned + size <= tail) start = aligned;
        } else if (aligned + size <= staging_capacity) {
            start = aligned;
        } else if (size <= tail) {
            start = 0;
        }
        if (start) {
            staging_head_ = *start + size;
            // Neighbouring pieces for the same submission share one span. After a 32-byte write at
            // 0 the next starts at 32 and extends it; after a 20-byte write the next also starts
            // at 32, but the span ended at 20, so a new one is added.
            if (!staging_spans_.empty() && staging_spans_.back().value == next && staging_spans_.back().end == *start)
                staging_spans_.back().end = staging_head_;
            else
                staging_spans_.push_back({*start, staging_head_, next});
            return {staging_, *start};
        }
    }
    // Too large for the ring, or the ring is full of work in flight: a buffer of its own,
    // released at once and destroyed with the submission that reads it.
    update_retire_tag();
    return {create_buffer({"staging", size, BufferUsage::copy_src, MemoryLocation::upload}), 0};
}

// A slot holds the submission that last used its command buffer. With 5 completed, a slot at 5 is
// reset and reused and one at 6 is still running. The largest value marks a buffer being recorded.
// When none is free a new one is allocated, so the list grows to the number in use at once.
VkCommandBuffer GpuContext::acquire_commands() {
    const std::uint64_t completed = completed_value();
    for (CommandSlot& slot : command_slots_) {
        if (slot.value != 0 && slot.value <= completed) {
            vk_call(core_->calls, "vkResetCommandBuffer", [&] { return vkResetCommandBuffer(slot.commands, 0); });
            slot.value = ~std::uint64_t{0};  // in use until submitted
            return slot.commands;
        }
    }
    auto info = vk_struct<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    info.commandPool = command_pool_;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    vk_call(core_->calls, "vkAllocateCommandBuffers",
            [&] { return vkAllocateCommandBuffers(core_->device, &info, &commands); });
    command_slots_.push_back({commands, ~std::uint64_t{0}});
    return commands;
}

// Inside a frame an upload goes into the frame's own commands and so keeps its place among the
// draws around it. Outside, uploads share one command buffer, which stays open until the next
// submission and runs ahead of the frame in it.
VkCommandBuffer GpuContext::transfer_commands() {
    if (frame_open_) return frame_commands_;
    if (transfer_ == VK_NULL_HANDLE) {
        VkCommandBuffer commands = acquire_commands();
        auto begin = vk_struct<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vk_call(core_->calls, "vkBeginCommandBuffer", [&] { return vkBeginCommandBuffer(commands, &begin); });
        // Stored once recording has really begun, so a failed begin does not leave a buffer here
        // that cannot be recorded into.
        transfer_ = commands;
        update_retire_tag();
    }
    return transfer_;
}

// A mapped buffer is written at once, with no ordering against recorded or running commands, so
// the caller must not overwrite bytes the GPU may still read. Other buffers are copied by the GPU
// in command order.
void GpuContext::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::byte> bytes) {
    if (offset + bytes.size() > buffer.size())
        throw GpuError(fmt::format("buffer \"{}\": write of {} bytes at {} past its {} bytes", buffer.desc().label,
                                   bytes.size(), offset, buffer.size()));
    // Tested after the range, so an empty write past the end is still an error.
    if (bytes.empty()) return;
    if (const auto mapped = buffer.mapped(); !mapped.empty()) {
        std::memcpy(mapped.data() + offset, bytes.data(), bytes.size());
        return;
    }
    // Vulkan forbids copy commands inside a render pass. Mapped writes record nothing and have
    // returned above.
    if (open_recorder_ != nullptr && open_recorder_->rendering())
        vorrik_utils::panic("write_buffer inside a render pass of buffer \"{}\"", buffer.desc().label);
    // `staging` lives until the function returns. By then transfer_commands has put the retire tag
    // on the submission to come, so a buffer made just for this write outlasts the copy.
    auto [staging, at] = stage(bytes.size());
    std::memcpy(staging.mapped().data() + at, bytes.data(), bytes.size());
    CommandRecorder recorder(*this, transfer_commands());
    recorder.copy_buffer(staging, at, buffer, offset, bytes.size());
}

// Replaces one whole mip of one layer; partial writes are refused. For an 8 x 8 image of 4-byte
// texels, mip 1 is 4 x 4 and takes exactly 64 bytes.
void GpuContext::write_image(const Image& image, std::uint32_t layer, std::span<const std::byte> bytes,
                             std::uint32_t mip) {
    // For a mip out of range the size is not computed at all; the test below rejects it, with 0
    // shown as the size in the message.
    const std::uint64_t expected = mip < image.desc().mip_levels ? layer_bytes(image.format(), mip_extent(image.width(), mip),
                                                                              mip_extent(image.height(), mip))
                                                                  : 0;
    if (layer >= image.desc().layers || mip >= image.desc().mip_levels || bytes.size() != expected)
        throw GpuError(fmt::format("image \"{}\": write of {} bytes to layer {} mip {}; it has {} layers and {} mips, "
                                   "that mip holds {} bytes",
                                   image.desc().label, bytes.size(), layer, mip, image.desc().layers,
                                   image.desc().mip_levels, expected));
    if (open_recorder_ != nullptr && open_recorder_->rendering())
        vorrik_utils::panic("write_image inside a render pass of image \"{}\"", image.desc().label);
    auto [staging, at] = stage(bytes.size());
    std::memcpy(staging.mapped().data() + at, bytes.data(), bytes.size());
    CommandRecorder recorder(*this, transfer_commands());
    recorder.copy_buffer_to_image(staging, at, image, layer, mip);
}

Frame GpuContext::begin_frame() {
    if (frame_open_) vorrik_utils::panic("begin_frame while frame {} is recording", frames_);
    // Releases what finished submissions were holding before new work is recorded.
    core_->collect(completed_value());
    VkCommandBuffer commands = acquire_commands();
    auto begin = vk_struct<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vk_call(core_->calls, "vkBeginCommandBuffer", [&] { return vkBeginCommandBuffer(commands, &begin); });
    // Set after vkBeginCommandBuffer succeeded. From here on uploads go into this frame, and
    // objects released now wait for its submission.
    frame_open_ = true;
    frame_commands_ = commands;
    update_retire_tag();
    return Frame(*this, commands);
}

std::uint64_t GpuContext::submit(Frame& frame, const SubmitSemaphores& semaphores) {
    if (!frame.open_) vorrik_utils::panic("frame {} was already submitted", frame.index_);
    // The frame is closed before anything is submitted, so if submit_commands throws, the context
    // does not still believe it is recording and begin_frame works again.
    frame.open_ = false;
    frame_open_ = false;
    open_recorder_ = nullptr;
    const VkCommandBuffer commands = frame_commands_;
    frame_commands_ = VK_NULL_HANDLE;
    const std::uint64_t value = submit_commands(commands, semaphores);
    // Ages the descriptor sets, and is reached when the submission went through.
    bindings_->end_frame(frames_);
    return value;
}

// Ends and submits the pending uploads and the frame as one batch, uploads first. Either may be
// null and is then skipped.
std::uint64_t GpuContext::submit_commands(VkCommandBuffer frame_commands, const SubmitSemaphores& semaphores) {
    VkCommandBufferSubmitInfo infos[2]{};
    std::uint32_t count = 0;
    for (VkCommandBuffer commands : {transfer_, frame_commands}) {
        if (commands == VK_NULL_HANDLE) continue;
        vk_call(core_->calls, "vkEndCommandBuffer", [&] { return vkEndCommandBuffer(commands); });
        infos[count] = vk_struct<VkCommandBufferSubmitInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO);
        infos[count].commandBuffer = commands;
        ++count;
    }
    // submitted_ itself moves on after the queue has accepted the work, so a failed submission
    // leaves the number to the next one.
    const std::uint64_t value = submitted_ + 1;
    VkSemaphoreSubmitInfo signals[2];
    signals[0] = vk_struct<VkSemaphoreSubmitInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO);
    signals[0].semaphore = timeline_;
    signals[0].value = value;
    signals[0].stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    signals[1] = signals[0];
    signals[1].semaphore = semaphores.signal;
    // The caller's semaphore is a binary one, for which Vulkan ignores the value. It is counted
    // below when it exists.
    signals[1].value = 0;
    auto wait = vk_struct<VkSemaphoreSubmitInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO);
    wait.semaphore = semaphores.wait;
    wait.stageMask = semaphores.wait_stages;
    auto submit = vk_struct<VkSubmitInfo2>(VK_STRUCTURE_TYPE_SUBMIT_INFO_2);
    submit.commandBufferInfoCount = count;
    submit.pCommandBufferInfos = infos;
    submit.waitSemaphoreInfoCount = semaphores.wait != VK_NULL_HANDLE ? 1 : 0;
    submit.pWaitSemaphoreInfos = &wait;
    submit.signalSemaphoreInfoCount = semaphores.signal != VK_NULL_HANDLE ? 2 : 1;
    submit.pSignalSemaphoreInfos = signals;
    // Remembers the upload buffer, since transfer_ is cleared before the submit and the slots are
    // matched afterwards.
    const VkCommandBuffer used[2] = {transfer_, frame_commands};
    transfer_ = VK_NULL_HANDLE;
    try {
        vk_call(core_->calls, "vkQueueSubmit2", [&] { return vkQueueSubmit2(queue_, 1, &submit, VK_NULL_HANDLE); });
    } catch (const GpuError& error) {
        // Read-backs of the frame will never run: their waiters learn it now.
        for (auto& readback : readbacks_) {
            // A value of 0 means not yet submitted. Read-backs of earlier submissions have a
            // number, are still on their way and stay in the list.
            if (readback->value != 0) continue;
            if (readback->is_image) readback->image_done(GpuError(error.what()));
            else readback->buffer_done(GpuError(error.what()));
            // Leaves a null that the erase after the loop removes, so the list is not reshaped
            // while it is being walked.
            readback.reset();
        }
        std::erase(readbacks_, nullptr);
        // With no frame open and no uploads pending, the tag falls back to the last submission
        // that really happened.
        update_retire_tag();
        throw;
    }
    submitted_ = value;
    // Replaces the in-use mark with the real number, from which acquire_commands can tell when the
    // buffer is free. A null entry in `used` matches no slot.
    for (CommandSlot& slot : command_slots_)
        if (slot.commands == used[0] || slot.commands == used[1]) slot.value = value;
    for (auto& readback : readbacks_)
        if (readback->value == 0) readback->value = value;
    update_retire_tag();
    return value;
}

// Waits for the submissions made so far, not for a frame still being recorded. The callback runs
// inside poll, even when that work has already finished.
void GpuContext::on_submitted_work_done(std::function<void()> callback) {
    callbacks_.push_back({submitted_, std::move(callback)});
}

void GpuContext::add_readback(std::unique_ptr<detail::PendingReadback> readback) {
    readbacks_.push_back(std::move(readback));
}

std::uint64_t GpuContext::completed_value() {
    // When all submitted work is known to be done, the driver need not be asked.
    if (completed_ >= submitted_) return completed_;
    std::uint64_t value = 0;
    vk_call(core_->calls, "vkGetSemaphoreCounterValue",
            [&] { return vkGetSemaphoreCounterValue(core_->device, timeline_, &value); });
    completed_ = value;
    return completed_;
}

// Finds out how far the GPU has got, frees staging space and runs what has come due. Returns
// whether all submitted work is finished; with `wait` it first blocks for the last submission.
bool GpuContext::poll(bool wait) {
    if (wait && completed_ < submitted_) {
        auto info = vk_struct<VkSemaphoreWaitInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO);
        info.semaphoreCount = 1;
        info.pSemaphores = &timeline_;
        info.pValues = &submitted_;
        vk_call(core_->calls, "vkWaitSemaphores", [&] { return vkWaitSemaphores(core_->device, &info, UINT64_MAX); });
    }
    const std::uint64_t completed = completed_value();
    // Spans lie in submission order, so the finished ones form the front: with values 4, 4, 5 and
    // 4 completed, the first two go.
    staging_spans_.erase(staging_spans_.begin(),
                         std::find_if(staging_spans_.begin(), staging_spans_.end(),
                                      [&](const StagingSpan& span) { return span.value > completed; }));

    // Callbacks may record or submit again: take them out before running them.
    std::vector<std::unique_ptr<detail::PendingReadback>> finished = std::move(finished_readbacks_);
    // The lists are borrowed from members to reuse their storage and handed back at the end. A
    // callback that calls poll finds the members empty and works with lists of its own.
    std::vector<std::function<void()>> ready = std::move(ready_callbacks_);
    finished.clear();
    ready.clear();
    // Moving leaves nulls in readbacks_, which the next line removes. Read-backs still at 0 belong
    // to an unsubmitted frame and are passed over.
    for (auto& readback : readbacks_)
        if (readback->value != 0 && readback->value <= completed) finished.push_back(std::move(readback));
    std::erase(readbacks_, nullptr);
    for (auto& callback : callbacks_)
        if (callback.value <= completed) ready.push_back(std::move(callback.run));
    std::erase_if(callbacks_, [&](const Callback& c) { return c.value <= completed; });

    for (auto& readback : finished) {
        const auto mapped = readback->staging.mapped();
        // Copied out, because the staging buffer goes away with the read-back.
        std::vector<std::byte> bytes(mapped.begin(), mapped.end());
        if (readback->is_image) {
            readback->image.bytes = std::move(bytes);
            readback->image_done(Outcome<ImageData>(std::move(readback->image)));
        } else {
            readback->buffer_done(Outcome<std::vector<std::byte>>(std::move(bytes)));
        }
    }
    // Runs after the read-backs, so a work-done callback finds the data of its submission already
    // delivered.
    for (auto& run : ready) run();
    // Drops the read-backs and their staging buffers before the collect below, which can then
    // consider them too.
    finished.clear();
    ready.clear();
    finished_readbacks_ = std::move(finished);
    ready_callbacks_ = std::move(ready);
    core_->collect(completed);
    // A callback may have submitted more work; submitted_ is then ahead of `completed` and the
    // answer is false.
    return completed >= submitted_;
}

// Records, submits and waits for a frame of its own, so it blocks until the GPU has caught up.
// Uploads still pending go along in the same submission ahead of the copy, so the result includes
// them. Errors of type GpuError come back in the Outcome instead of being thrown.
Outcome<ImageData> GpuContext::read_image(const Image& image, std::uint32_t layer, std::uint32_t mip) {
    if (frame_open_) return GpuError("read_image while a frame is recording: use Frame::read_image");
    try {
        std::optional<Outcome<ImageData>> result;
        {
            Frame frame = begin_frame();
            // Capturing `result` by reference works because the wait happens inside this function.
            frame.read_image(image, layer, mip, [&](Outcome<ImageData> data) { result.emplace(std::move(data)); });
            submit(frame);
        }
        // An ordinary poll, so other read-backs and callbacks that are due run here as well.
        poll(true);
        if (!result) return GpuError("read_image: the copy did not finish");
        return std::move(*result);
    } catch (const GpuError& error) {
        return GpuError(error.what());
    }
}

// Works like read_image, for a byte range of a buffer. It refuses to run during a frame because
// begin_frame would panic on a second one.
Outcome<std::vector<std::byte>> GpuContext::read_buffer(const Buffer& buffer, std::uint64_t offset, std::uint64_t size) {
    if (frame_open_) return GpuError("read_buffer while a frame is recording: use Frame::read_buffer");
    try {
        std::optional<Outcome<std::vector<std::byte>>> result;
        {
            Frame frame = begin_frame();
            frame.read_buffer(buffer, offset, size,
                              [&](Outcome<std::vector<std::byte>> data) { result.emplace(std::move(data)); });
            submit(frame);
        }
        poll(true);
        if (!result) return GpuError("read_buffer: the copy did not finish");
        return std::move(*result);
    } catch (const GpuError& error) {
        return GpuError(error.what());
    }
}

}  // namespace render_platform::gpu

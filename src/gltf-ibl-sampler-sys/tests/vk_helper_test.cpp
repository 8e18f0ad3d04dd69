/*
 * Exercises vkHelper on the machine's own Vulkan driver, from start-up through single operations
 * to shutdown. DispatchOverride replaces entries of the function table the helper calls through,
 * to inject error codes, fake query results or record destruction calls, while calls written with
 * a leading `::` go to Vulkan directly. Printed text is part of the tested behaviour, so actions
 * run inside `printed` and their stdout is checked beside the returned VkResult. An override must
 * be installed before the helper call it is meant to affect. Shutdown is expected to destroy what
 * the helper tracks exactly once, and to do nothing when repeated.
 */
#include "gltf_ibl_sampler_sys/vk_helper.hpp"

#include "gltf_ibl_sampler_sys/shader_compiler.hpp"
#include "gltf_ibl_sampler_sys/shader_sources.hpp"
#include "gltf_ibl_sampler_sys/vk_builders.hpp"
#include "gltf_ibl_sampler_sys/vulkan_dispatch.hpp"
#include "test_support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace IBLLib;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using vorrik_utils::testing::ScratchDirectory;

// Error codes are negative, so the cast prints them modulo 2^32: VK_ERROR_OUT_OF_HOST_MEMORY is -1
// and becomes "4294967295".
std::string code(VkResult result) { return std::to_string(static_cast<unsigned>(result)); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// Output printed while `action` runs.
std::string printed(const std::function<void()>& action) {
    // Captures can't be nested, so `action` must not call `printed` itself. A failing ASSERT
    // inside `action` only leaves the lambda: the capture is still ended here, and the calling
    // test goes on.
    CaptureStdout();
    action();
    return GetCapturedStdout();
}

// Asks the loader through the global functions, so an override in the dispatch table can't change
// the answer. The first call gets the count, the second fills that many entries.
bool validationLayerInstalled() {
    std::uint32_t count = 0;
    ::vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    ::vkEnumerateInstanceLayerProperties(&count, layers.data());
    for (const VkLayerProperties& layer : layers) {
        if (std::strcmp(layer.layerName, "VK_LAYER_KHRONOS_validation") == 0) return true;
    }
    return false;
}

TEST(VkHelper, InitialisesHeadlessAndAnnouncesTheDevice) {
    vkHelper helper;
    // Starts as an error, so the success checked below has to come from `initialize`. Tests that
    // expect a failure start from VK_SUCCESS for the same reason.
    VkResult result = VK_ERROR_UNKNOWN;
    // The first argument is the physical device index, the third switches debug output on, and the
    // last is the path of the pipeline cache file, left out here.
    const std::string out = printed([&] { result = helper.initialize(0, 1, false, std::nullopt); });
    ASSERT_EQ(result, VK_SUCCESS) << out;
    EXPECT_TRUE(out.starts_with("Vulkan instance created\nPhysical Device created: ")) << out;
    EXPECT_TRUE(contains(out, "\nAPIVersion: 1.")) << out;
    EXPECT_TRUE(contains(out, "\nDriverVersion: ")) << out;
    EXPECT_FALSE(contains(out, "Selected queue index")) << "debug-only lines stay quiet";
    EXPECT_FALSE(contains(out, "layer"));
    EXPECT_NE(helper.device(), VK_NULL_HANDLE);
    EXPECT_EQ(printed([&] { helper.shutdown(); }), "") << "destruction messages are debug output";
}

TEST(VkHelper, DebugOutputAnnouncesEachStepAndShutdownDestroysOnce) {
    vkHelper helper;
    std::string out = printed([&] { ASSERT_EQ(helper.initialize(0, 1, true, std::nullopt), VK_SUCCESS); });
    // Compares two booleans, so the test holds on machines with and without the layer: the line
    // must appear exactly when the layer is installed.
    EXPECT_EQ(contains(out, "Found support for VK_LAYER_KHRONOS_validation layer\n"), validationLayerInstalled())
        << out;
    for (const char* line : {"Selected queue index 0\n", "Logical device created\n", "Command pool created\n",
                             "Descriptor pool created\n"}) {
        EXPECT_TRUE(contains(out, line)) << line;
    }
    // Comparing the whole text fixes the order of the messages and rules out extra ones. The pools
    // and the cache go before the device, and the device before the instance.
    EXPECT_EQ(printed([&] { helper.shutdown(); }),
              "Vulkan descriptor pool destroyed\nVulkan pipeline cache destroyed\nVulkan command pool destroyed\n"
              "Vulkan logical device destroyed\nVulkan instance destroyed\n");
    EXPECT_EQ(printed([&] { helper.shutdown(); }), "");
}

TEST(VkHelper, MissingValidationLayerIsDroppedSilently) {
    DispatchOverride seam;
    // Reports zero layers, so the validation layer looks absent even on a machine that has it.
    seam.table().vkEnumerateInstanceLayerProperties = [](std::uint32_t* count, VkLayerProperties*) {
        *count = 0;
        return VK_SUCCESS;
    };
    vkHelper helper;
    VkResult result = VK_ERROR_UNKNOWN;
    // Debug output is on, so a message about the layer would be visible if there were one.
    const std::string out = printed([&] { result = helper.initialize(0, 1, true, std::nullopt); });
    EXPECT_EQ(result, VK_SUCCESS);
    EXPECT_FALSE(contains(out, "layer")) << out;
}

TEST(VkHelper, PhysicalDeviceIndexMustNameADevice) {
    // The number of devices differs between machines, so a temporary instance is used to ask for
    // it. Valid indices end at the count minus one, which makes the count itself the first invalid
    // index: with one device, index 1 is refused and the message says "found 1 devices".
    std::uint32_t devices = 0;
    VkInstance instance = VK_NULL_HANDLE;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    ASSERT_EQ(::vkCreateInstance(&info, nullptr, &instance), VK_SUCCESS);
    ::vkEnumeratePhysicalDevices(instance, &devices, nullptr);
    ::vkDestroyInstance(instance, nullptr);
    vkHelper helper;
    VkResult result = VK_SUCCESS;
    const std::string out = printed([&] { result = helper.initialize(devices, 1, false, std::nullopt); });
    EXPECT_EQ(result, VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_TRUE(contains(out, "Invalid physical device index " + std::to_string(devices) + ", found " +
                                  std::to_string(devices) + " devices\n"))
        << out;
}

TEST(VkHelper, NeedsAQueueFamilyWithGraphicsAndCompute) {
    DispatchOverride seam;
    seam.table().vkGetPhysicalDeviceQueueFamilyProperties = [](VkPhysicalDevice, std::uint32_t* count,
                                                               VkQueueFamilyProperties* families) {
        // Vulkan's two-call pattern passes a null array to ask for the count and real storage to
        // get the entries, so the fake may write only in the second case.
        if (families != nullptr) {
            families[0] = {};
            // Compute is missing on purpose: the only family offers graphics and transfer, which
            // is one of the two required capabilities.
            families[0].queueFlags = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_TRANSFER_BIT;
            families[0].queueCount = 4;
        }
        *count = 1;
    };
    vkHelper helper;
    VkResult result = VK_SUCCESS;
    const std::string out = printed([&] { result = helper.initialize(0, 1, false, std::nullopt); });
    // helperPreconditionFailed marks a refusal by the helper itself, where no Vulkan call returned
    // an error that could be passed on.
    EXPECT_EQ(result, helperPreconditionFailed);
    EXPECT_TRUE(contains(out, "Failed to find matching queue family\n")) << out;
    EXPECT_EQ(helper.device(), VK_NULL_HANDLE);
}

TEST(VkHelper, InitialisationFailuresNameTheirStep) {
    struct Case {
        // A plain function pointer, so the lambdas below can't capture; the function to break and
        // the code it returns are template arguments of `fail` instead.
        void (*inject)(DispatchOverride&);
        VkResult code;
        // The % stands for the printed code. VK_ERROR_INCOMPATIBLE_DRIVER is -9, so the first case
        // expects "[4294967287]".
        const char* message;
    };
    const Case cases[] = {
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkCreateInstance, VK_ERROR_INCOMPATIBLE_DRIVER>(); },
         VK_ERROR_INCOMPATIBLE_DRIVER, "Failed to create Vulkan instance [%]\n"},
        {[](DispatchOverride& s) {
             s.fail<&VulkanDispatch::vkEnumeratePhysicalDevices, VK_ERROR_OUT_OF_HOST_MEMORY>();
         },
         VK_ERROR_OUT_OF_HOST_MEMORY, "Failed to enumerate physical devices [%]\n"},
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkCreateDevice, VK_ERROR_DEVICE_LOST>(); },
         VK_ERROR_DEVICE_LOST, "Failed to create logical device [%]\n"},
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkCreateCommandPool, VK_ERROR_OUT_OF_DEVICE_MEMORY>(); },
         VK_ERROR_OUT_OF_DEVICE_MEMORY, "Failed to create command pool [%]\n"},
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkCreateDescriptorPool, VK_ERROR_FRAGMENTATION>(); },
         VK_ERROR_FRAGMENTATION, "Failed to create descriptor pool [%]\n"},
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkCreatePipelineCache, VK_ERROR_OUT_OF_HOST_MEMORY>(); },
         VK_ERROR_OUT_OF_HOST_MEMORY, "Failed to create pipeline cache [%]\n"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, because a vkCreateInstance that kept failing would hide every
        // later step. Being declared before the helper, it is also destroyed after it.
        DispatchOverride seam;
        c.inject(seam);
        vkHelper helper;
        VkResult result = VK_SUCCESS;
        const std::string out = printed([&] { result = helper.initialize(0, 1, false, std::nullopt); });
        std::string message = c.message;
        message.replace(message.find('%'), 1, code(c.code));
        EXPECT_EQ(result, c.code) << message;
        // Searches instead of comparing the whole output, since steps that succeeded earlier have
        // printed their own lines, such as "Vulkan instance created".
        EXPECT_TRUE(contains(out, message)) << out;
        // The helper is only partly built at this point, and in the first case not even the
        // instance exists. Shutdown still has to cope and stay quiet.
        EXPECT_EQ(printed([&] { helper.shutdown(); }), "");
    }
}

// Gives each test its own initialised helper: gtest constructs a new fixture object per test, so
// no tracked objects carry over from one test to the next.
class ReadyHelper : public ::testing::Test {
protected:
    void SetUp() override {
        // The ASSERT returns from the lambda only, but a fatal failure recorded during SetUp keeps
        // gtest from running the test body. The start-up lines are swallowed here, so tests can
        // compare later output exactly.
        printed([&] { ASSERT_EQ(helper.initialize(0, 1, false, std::nullopt), VK_SUCCESS); });
    }
    vkHelper helper;
};

TEST_F(ReadyHelper, OperationFailuresPrintTheirLineAndCode) {
    struct Case {
        void (*inject)(DispatchOverride&);
        std::function<VkResult(vkHelper&)> operation;
        VkResult code;
        std::string message;
    };
    // The handle is a local that gets dropped, which leaks nothing because the helper tracks the
    // buffer and destroys it at shutdown.
    const auto staging = [](vkHelper& h) {
        VkBuffer buffer = VK_NULL_HANDLE;
        return h.createBufferAndAllocate(buffer, 64, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
    };
    const auto image = [](vkHelper& h) {
        VkImage out = VK_NULL_HANDLE;
        return h.createImage2DAndAllocate(out, 4, 4, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
    };
    // Serves the fence, submit and wait cases alike, because executeCommandBuffer goes through all
    // three steps. The results of the earlier calls are ignored here; what counts is the last
    // result and the complete output.
    const auto submit = [](vkHelper& h) {
        VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
        h.createCommandBuffer(commandBuffer);
        h.beginCommandBuffer(commandBuffer);
        h.endCommandBuffer(commandBuffer);
        return h.executeCommandBuffer(commandBuffer);
    };
    const auto renderPass = [](vkHelper& h) {
        RenderPassDesc desc;
        desc.addAttachment(VK_FORMAT_R8G8B8A8_UNORM);
        VkRenderPass pass = VK_NULL_HANDLE;
        return h.createRenderPass(pass, desc.getInfo());
    };
    // vkQueueSubmit appears twice because its message depends on the code: a lost device is named
    // and followed by advice, while other codes are printed signed, so
    // VK_ERROR_OUT_OF_DEVICE_MEMORY reads "-2" where `code` would give "4294967294".
    // vkAllocateMemory also appears twice, since buffers and images word the failure differently.
    const Case cases[] = {
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkCreateFence, VK_ERROR_OUT_OF_HOST_MEMORY>(); }, submit,
         VK_ERROR_OUT_OF_HOST_MEMORY, "Failed to end create fence [" + code(VK_ERROR_OUT_OF_HOST_MEMORY) + "]\n"},
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkQueueSubmit, VK_ERROR_DEVICE_LOST>(); }, submit,
         VK_ERROR_DEVICE_LOST,
         "Failed to submit queue [VK_ERROR_DEVICE_LOST]. Prefiltering likely exceeded the TDRDelay. Consider reducing "
         "the quality of sample, outputResolution, or mipLevels.\n"},
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkQueueSubmit, VK_ERROR_OUT_OF_DEVICE_MEMORY>(); }, submit,
         VK_ERROR_OUT_OF_DEVICE_MEMORY, "Failed to submit queue [-2].\n"},
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkQueueWaitIdle, VK_ERROR_DEVICE_LOST>(); }, submit,
         VK_ERROR_DEVICE_LOST, "Failed to wait for queue [" + code(VK_ERROR_DEVICE_LOST) + "]\n"},
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkCreateRenderPass, VK_ERROR_OUT_OF_HOST_MEMORY>(); },
         renderPass, VK_ERROR_OUT_OF_HOST_MEMORY,
         "Failed to create renderapass [" + code(VK_ERROR_OUT_OF_HOST_MEMORY) + "]\n"},
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkCreateBuffer, VK_ERROR_OUT_OF_DEVICE_MEMORY>(); }, staging,
         VK_ERROR_OUT_OF_DEVICE_MEMORY, "Failed to create buffer [" + code(VK_ERROR_OUT_OF_DEVICE_MEMORY) + "]\n"},
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkAllocateMemory, VK_ERROR_OUT_OF_DEVICE_MEMORY>(); },
         staging, VK_ERROR_OUT_OF_DEVICE_MEMORY,
         "Failed to allocate buffer [" + code(VK_ERROR_OUT_OF_DEVICE_MEMORY) + "]\n"},
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkBindBufferMemory, VK_ERROR_OUT_OF_DEVICE_MEMORY>(); },
         staging, VK_ERROR_OUT_OF_DEVICE_MEMORY,
         "Failed to bind buffer memory [" + code(VK_ERROR_OUT_OF_DEVICE_MEMORY) + "]\n"},
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkCreateImage, VK_ERROR_OUT_OF_DEVICE_MEMORY>(); }, image,
         VK_ERROR_OUT_OF_DEVICE_MEMORY, "Failed to create image [" + code(VK_ERROR_OUT_OF_DEVICE_MEMORY) + "]\n"},
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkAllocateMemory, VK_ERROR_OUT_OF_HOST_MEMORY>(); }, image,
         VK_ERROR_OUT_OF_HOST_MEMORY, "Failed to allocate image [" + code(VK_ERROR_OUT_OF_HOST_MEMORY) + "]\n"},
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkAllocateCommandBuffers, VK_ERROR_OUT_OF_HOST_MEMORY>(); },
         [](vkHelper& h) {
             VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
             return h.createCommandBuffer(commandBuffer);
         },
         VK_ERROR_OUT_OF_HOST_MEMORY,
         "Failed to allocate command buffers [" + code(VK_ERROR_OUT_OF_HOST_MEMORY) + "]\n"},
        {[](DispatchOverride& s) { s.fail<&VulkanDispatch::vkMapMemory, VK_ERROR_MEMORY_MAP_FAILED>(); },
         [](vkHelper& h) {
             VkBuffer buffer = VK_NULL_HANDLE;
             // A real buffer is created first, so that the write gets as far as mapping its
             // memory.
             h.createBufferAndAllocate(buffer, 16, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
             const char data[16] = {};
             return h.writeBufferData(buffer, data, sizeof data);
         },
         VK_ERROR_MEMORY_MAP_FAILED, "Failed to map buffer memory [" + code(VK_ERROR_MEMORY_MAP_FAILED) + "]\n"},
    };
    for (const Case& c : cases) {
        // Installed after the fixture's initialisation, so the failure hits the operation alone.
        // All cases share one helper, which therefore has to stay usable after each failure.
        DispatchOverride seam;
        c.inject(seam);
        VkResult result = VK_SUCCESS;
        const std::string out = printed([&] { result = c.operation(helper); });
        EXPECT_EQ(result, c.code) << c.message;
        // Compared as a whole: an operation may print its failure line and nothing else.
        EXPECT_EQ(out, c.message);
    }
}

TEST(VkHelper, MemoryWithoutAFittingTypeFailsAndTheHandlesAreStillDestroyed) {
    // Static, because the replacement functions are captureless lambdas and could not reach
    // ordinary locals.
    static int destroyedBuffers = 0;
    static int destroyedImages = 0;
    // Statics keep their values when gtest repeats the test in one process, so they are reset at
    // the start.
    destroyedBuffers = destroyedImages = 0;
    DispatchOverride seam;
    // An empty list of memory types means that no type can fit any resource, so both allocations
    // fail after their buffer or image has been created. Set before `initialize`, it takes effect
    // whether the helper reads the properties then or at each allocation.
    seam.table().vkGetPhysicalDeviceMemoryProperties = [](VkPhysicalDevice, VkPhysicalDeviceMemoryProperties* memory) {
        *memory = {};
    };
    // Counts the call, then forwards it to the real function so that the object is really
    // destroyed.
    seam.table().vkDestroyBuffer = [](VkDevice device, VkBuffer buffer, const VkAllocationCallbacks* allocator) {
        ++destroyedBuffers;
        ::vkDestroyBuffer(device, buffer, allocator);
    };
    seam.table().vkDestroyImage = [](VkDevice device, VkImage image, const VkAllocationCallbacks* allocator) {
        ++destroyedImages;
        ::vkDestroyImage(device, image, allocator);
    };
    vkHelper helper;
    printed([&] { ASSERT_EQ(helper.initialize(0, 1, false, std::nullopt), VK_SUCCESS); });
    VkBuffer buffer = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkResult bufferResult = VK_SUCCESS;
    VkResult imageResult = VK_SUCCESS;
    const std::string out = printed([&] {
        bufferResult = helper.createBufferAndAllocate(buffer, 256, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
        imageResult =
            helper.createImage2DAndAllocate(image, 8, 8, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
    });
    EXPECT_EQ(bufferResult, helperPreconditionFailed);
    EXPECT_EQ(imageResult, helperPreconditionFailed);
    EXPECT_EQ(out, "Unsupported memory requirements [0]\nUnsupported memory requirements [0]\n");
    EXPECT_NE(buffer, VK_NULL_HANDLE) << "the buffer was created and is tracked";
    helper.shutdown();
    // Zero would mean a leaked handle and two a double destruction.
    EXPECT_EQ(destroyedBuffers, 1);
    EXPECT_EQ(destroyedImages, 1);
}

TEST_F(ReadyHelper, RejectsASpirvBlobOfPartialWords) {
    // The magic number is right, so only the size can be at fault: 6 bytes are one and a half
    // words.
    const std::uint32_t words[2] = {0x07230203u, 0};
    VkShaderModule module = VK_NULL_HANDLE;
    VkResult result = VK_SUCCESS;
    EXPECT_EQ(printed([&] { result = helper.loadShaderModule(module, words, 6); }), "Invalid SPIR-V blob size\n");
    EXPECT_EQ(result, helperPreconditionFailed);
    EXPECT_EQ(module, VK_NULL_HANDLE);
}

TEST_F(ReadyHelper, BuffersRoundTripAndUntrackedHandlesAreRefused) {
    VkBuffer buffer = VK_NULL_HANDLE;
    ASSERT_EQ(helper.createBufferAndAllocate(buffer, 16, VK_BUFFER_USAGE_TRANSFER_SRC_BIT), VK_SUCCESS);
    // Fifteen characters and the terminating zero fill the 16 bytes. "fifteen " occupies bytes 0
    // to 7, so reading 8 bytes from offset 8 gives "bytes!!" and the zero, which the comparison
    // leaves out by taking 7 characters.
    const char written[16] = "fifteen bytes!!";
    char read[8] = {};
    ASSERT_EQ(helper.writeBufferData(buffer, written, sizeof written), VK_SUCCESS);
    ASSERT_EQ(helper.readBufferData(buffer, read, 8, 8), VK_SUCCESS);
    EXPECT_EQ(std::string(read, 7), "bytes!!");

    helper.destroyBuffer(buffer);
    VkResult result = VK_SUCCESS;
    // The buffer is no longer tracked once destroyed, so the helper itself turns the read away.
    EXPECT_EQ(printed([&] { result = helper.readBufferData(buffer, read, 8); }), "Not a valid buffer\n");
    EXPECT_EQ(result, helperPreconditionFailed);
    helper.destroyBuffer(buffer);  // no longer tracked: ignored

    VkImageView view = VK_NULL_HANDLE;
    // An invented handle will do, because the helper looks images up among those it created.
    // Handing such a value to Vulkan would be undefined behaviour.
    EXPECT_EQ(helper.createImageView(view, reinterpret_cast<VkImage>(std::uintptr_t{0x1234})),
              helperPreconditionFailed);
    EXPECT_EQ(helper.getCreateInfo(reinterpret_cast<VkImage>(std::uintptr_t{0x1234})), nullptr);
}

TEST(DescriptorSetInfo, BindingNumberAllBitsTakesThePositionInTheList) {
    DescriptorSetInfo info;
    // The last argument is the binding number, which is kept as given: 5 comes before 0 in the
    // list and neither is renumbered.
    info.addBinding(VK_DESCRIPTOR_TYPE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, 5);
    info.addBinding(VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT, 0);
    // No binding number is passed, so the position in the list is used: two bindings precede this
    // one, which makes it 2. Null handles suffice, as nothing is created on a device.
    info.addCombinedImageSampler(VK_NULL_HANDLE, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    ASSERT_EQ(info.getBindings().size(), 3u);
    EXPECT_EQ(info.getBindings()[0].binding, 5u);
    EXPECT_EQ(info.getBindings()[2].binding, 2u);
    EXPECT_EQ(info.getBindings()[2].descriptorType, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER);
}

/// The destruction calls made, in order.
std::vector<std::string>& destroyed() {
    // A function-local static can be reached from captureless lambdas. It lives as long as the
    // process, so a test has to clear it before recording.
    static std::vector<std::string> calls;
    return calls;
}

// Replaces destroy and free functions with wrappers that note the kind of object and then call the
// real function, so objects do go away while their order is recorded. The table holds plain
// function pointers, hence lambdas without captures. A kind of object without a wrapper here
// leaves no trace in the list, so a new kind needs one before its order can be tested.
void recordDestruction(DispatchOverride& seam) {
    auto& t = seam.table();
    t.vkDestroyFramebuffer = [](VkDevice d, VkFramebuffer o, const VkAllocationCallbacks* a) {
        destroyed().push_back("framebuffer");
        ::vkDestroyFramebuffer(d, o, a);
    };
    t.vkDestroySampler = [](VkDevice d, VkSampler o, const VkAllocationCallbacks* a) {
        destroyed().push_back("sampler");
        ::vkDestroySampler(d, o, a);
    };
    t.vkDestroyImageView = [](VkDevice d, VkImageView o, const VkAllocationCallbacks* a) {
        destroyed().push_back("view");
        ::vkDestroyImageView(d, o, a);
    };
    t.vkDestroyImage = [](VkDevice d, VkImage o, const VkAllocationCallbacks* a) {
        destroyed().push_back("image");
        ::vkDestroyImage(d, o, a);
    };
    // Image and buffer memory get the same word and can be told apart only by their place in the
    // list.
    t.vkFreeMemory = [](VkDevice d, VkDeviceMemory o, const VkAllocationCallbacks* a) {
        destroyed().push_back("memory");
        ::vkFreeMemory(d, o, a);
    };
    t.vkDestroyBuffer = [](VkDevice d, VkBuffer o, const VkAllocationCallbacks* a) {
        destroyed().push_back("buffer");
        ::vkDestroyBuffer(d, o, a);
    };
    t.vkDestroyPipeline = [](VkDevice d, VkPipeline o, const VkAllocationCallbacks* a) {
        destroyed().push_back("pipeline");
        ::vkDestroyPipeline(d, o, a);
    };
    t.vkDestroyPipelineLayout = [](VkDevice d, VkPipelineLayout o, const VkAllocationCallbacks* a) {
        destroyed().push_back("pipeline layout");
        ::vkDestroyPipelineLayout(d, o, a);
    };
    t.vkDestroyDescriptorSetLayout = [](VkDevice d, VkDescriptorSetLayout o, const VkAllocationCallbacks* a) {
        destroyed().push_back("set layout");
        ::vkDestroyDescriptorSetLayout(d, o, a);
    };
    t.vkDestroyDescriptorPool = [](VkDevice d, VkDescriptorPool o, const VkAllocationCallbacks* a) {
        destroyed().push_back("descriptor pool");
        ::vkDestroyDescriptorPool(d, o, a);
    };
    t.vkDestroyPipelineCache = [](VkDevice d, VkPipelineCache o, const VkAllocationCallbacks* a) {
        destroyed().push_back("pipeline cache");
        ::vkDestroyPipelineCache(d, o, a);
    };
    t.vkDestroyRenderPass = [](VkDevice d, VkRenderPass o, const VkAllocationCallbacks* a) {
        destroyed().push_back("render pass");
        ::vkDestroyRenderPass(d, o, a);
    };
    t.vkDestroyShaderModule = [](VkDevice d, VkShaderModule o, const VkAllocationCallbacks* a) {
        destroyed().push_back("shader module");
        ::vkDestroyShaderModule(d, o, a);
    };
    t.vkDestroyCommandPool = [](VkDevice d, VkCommandPool o, const VkAllocationCallbacks* a) {
        destroyed().push_back("command pool");
        ::vkDestroyCommandPool(d, o, a);
    };
    t.vkDestroyDevice = [](VkDevice d, const VkAllocationCallbacks* a) {
        destroyed().push_back("device");
        ::vkDestroyDevice(d, a);
    };
    t.vkDestroyInstance = [](VkInstance i, const VkAllocationCallbacks* a) {
        destroyed().push_back("instance");
        ::vkDestroyInstance(i, a);
    };
}

TEST(VkHelper, ShutdownDestroysEveryTrackedObjectOnceInItsFixedOrder) {
    DispatchOverride seam;
    recordDestruction(seam);
    // Cleared before the helper starts, so an object destroyed during initialisation would show up
    // in the final comparison too.
    destroyed().clear();
    vkHelper helper;
    printed([&] { ASSERT_EQ(helper.initialize(0, 1, false, std::nullopt), VK_SUCCESS); });

    std::vector<std::uint32_t> spirv;
    ASSERT_TRUE(
        ShaderCompiler::instance().compile(fullscreenVertexSource, "main", ShaderCompiler::Stage::Vertex, spirv));
    VkShaderModule vertex = VK_NULL_HANDLE;
    // The size is given in bytes while the vector counts 32-bit words, hence the factor 4.
    ASSERT_EQ(helper.loadShaderModule(vertex, spirv.data(), spirv.size() * 4), VK_SUCCESS);
    VkImage image = VK_NULL_HANDLE;
    // The image serves both as the framebuffer's colour attachment and as the sampled image of the
    // descriptor set, so it needs both usage bits.
    ASSERT_EQ(helper.createImage2DAndAllocate(image, 4, 4, VK_FORMAT_R8G8B8A8_UNORM,
                                              VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT),
              VK_SUCCESS);
    VkImageView view = VK_NULL_HANDLE;
    ASSERT_EQ(helper.createImageView(view, image), VK_SUCCESS);
    VkSamplerCreateInfo samplerInfo{};
    vkHelper::fillSamplerCreateInfo(samplerInfo);
    VkSampler sampler = VK_NULL_HANDLE;
    ASSERT_EQ(helper.createSampler(sampler, samplerInfo), VK_SUCCESS);
    VkBuffer buffer = VK_NULL_HANDLE;
    ASSERT_EQ(helper.createBufferAndAllocate(buffer, 64, VK_BUFFER_USAGE_TRANSFER_DST_BIT), VK_SUCCESS);
    DescriptorSetInfo setInfo;
    setInfo.addCombinedImageSampler(sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    // Comes after the binding was added, since the layout is built from the list. The set has no
    // entry in the expected order, because destroying a descriptor pool frees its sets.
    ASSERT_EQ(setInfo.create(helper, setLayout, set), VK_SUCCESS);
    helper.updateDescriptorSets(setInfo.getWrites());
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    ASSERT_EQ(helper.createPipelineLayout(pipelineLayout, setLayout), VK_SUCCESS);
    RenderPassDesc passDesc;
    passDesc.addAttachment(VK_FORMAT_R8G8B8A8_UNORM);
    VkRenderPass renderPass = VK_NULL_HANDLE;
    ASSERT_EQ(helper.createRenderPass(renderPass, passDesc.getInfo()), VK_SUCCESS);
    GraphicsPipelineDesc pipelineDesc;
    pipelineDesc.addShaderStage(vertex, VK_SHADER_STAGE_VERTEX_BIT);
    // The fragment stage gets a null module, and creating the pipeline is still expected to
    // succeed. The vertex shader is thus the only module in the expected order.
    pipelineDesc.addShaderStage(VK_NULL_HANDLE, VK_SHADER_STAGE_FRAGMENT_BIT);
    pipelineDesc.addColorBlendAttachment(opaqueColorBlendAttachment());
    pipelineDesc.setRenderPass(renderPass);
    pipelineDesc.setPipelineLayout(pipelineLayout);
    pipelineDesc.setViewportExtent(4, 4);
    VkPipeline pipeline = VK_NULL_HANDLE;
    ASSERT_EQ(helper.createPipeline(pipeline, pipelineDesc.getInfo()), VK_SUCCESS);
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    // The 4 by 4 extent matches the image behind the view; a framebuffer may not be larger than
    // its attachments.
    ASSERT_EQ(helper.createFramebuffer(framebuffer, renderPass, 4, 4, {view}), VK_SUCCESS);

    helper.shutdown();
    // Users go before what they use: the framebuffer before the view, the view before the image,
    // and the image before its memory. Creation order plays no part, as the shader module was made
    // first yet goes after the render pass. The first "memory" belongs to the image, the second to
    // the buffer.
    const std::vector<std::string> order{
        "framebuffer",     "sampler",        "view",        "image",           "memory",
        "buffer",          "memory",         "pipeline",    "pipeline layout", "set layout",
        "descriptor pool", "pipeline cache", "render pass", "shader module",   "command pool",
        "device",          "instance"};
    EXPECT_EQ(destroyed(), order);
    helper.shutdown();
    EXPECT_EQ(destroyed().size(), order.size()) << "a second shutdown destroys nothing";
}

TEST(VkHelper, PipelineCacheIsStoredAtShutdownAndLoadedByTheNextHelper) {
    ScratchDirectory dir;
    const fs::path cache = dir / "pipelines.bin";
    {
        vkHelper first;
        const std::string out = printed([&] { ASSERT_EQ(first.initialize(0, 1, false, cache.string()), VK_SUCCESS); });
        // A cache file that doesn't exist yet is reported but isn't an error: initialisation still
        // succeeds, just without the "loaded" line.
        EXPECT_TRUE(contains(out, "Failed to open file " + cache.string() + "\n")) << out;
        EXPECT_FALSE(contains(out, "Vulkan pipeline cache loaded"));
        // The file is written during shutdown, so this call has to come before the second helper
        // starts.
        const std::string stored = printed([&] { first.shutdown(); });
        // Only the start and end of the line are checked, because the size between them depends on
        // the driver.
        EXPECT_TRUE(stored.starts_with("Stored " + cache.string() + " [")) << stored;
        EXPECT_TRUE(stored.ends_with("kb]\n")) << stored;
    }
    ASSERT_TRUE(fs::exists(cache));
    // Vulkan's cache data begins with a header, so the file has content although no pipeline was
    // created.
    EXPECT_GT(fs::file_size(cache), 0u);
    vkHelper second;
    const std::string out = printed([&] { ASSERT_EQ(second.initialize(0, 1, false, cache.string()), VK_SUCCESS); });
    EXPECT_TRUE(contains(out, "Vulkan pipeline cache loaded\n")) << out;
    printed([&] { second.shutdown(); });
}

}  // namespace

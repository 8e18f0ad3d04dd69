/*
 * Covers opening a context: what the lavapipe device reports, how validation messages arrive,
 * which device is chosen, what happens without a driver, and how threads are shared out. The
 * validation tests provoke errors on purpose, so they make their own context instead of using the
 * fixture, whose teardown fails on any message. Device choice and thread counts are checked on
 * plain values without opening a device.
 */
#include "gpu_fixture.hpp"

#include <render_platform/gpu/device_selection.hpp>
#include <render_platform/gpu/process_settings.hpp>

#include <gmock/gmock.h>

#include <cstdlib>

namespace render_platform::gpu {
namespace {

using testing::GpuTest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST_F(GpuTest, OpensLavapipeWithTheLimitsTheLayerNeeds) {
    EXPECT_THAT(context->device_name(), HasSubstr("llvmpipe"));
    EXPECT_TRUE(context->features().software);
    EXPECT_TRUE(context->features().external_memory_fd);
    // These are exact values of the software driver the tests run on, so another driver would fail
    // here even if it worked well.
    EXPECT_EQ(context->limits().min_uniform_offset_alignment, 16u);
    EXPECT_EQ(context->limits().min_storage_offset_alignment, 16u);
    EXPECT_EQ(context->limits().max_image_dimension_2d, 16384u);
    const RawVulkan raw = context->raw();
    EXPECT_NE(raw.instance, VK_NULL_HANDLE);
    EXPECT_NE(raw.physical_device, VK_NULL_HANDLE);
    EXPECT_NE(raw.device, VK_NULL_HANDLE);
    EXPECT_NE(context->format_features(Format::rgba8_unorm) & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT, 0u);
    // Block-compressed formats can be sampled but not rendered to, so the colour attachment bit
    // must be missing.
    EXPECT_EQ(context->format_features(Format::bc3_unorm) & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT, 0u);
}

TEST(ValidationLayer, ReportsMisuse) {
    auto context = testing::validated_context();
    // Anisotropic filtering without the feature enabled: harmless to the driver, an error to the layer.
    VkSamplerCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    info.anisotropyEnable = VK_TRUE;
    info.maxAnisotropy = 4.0f;
    VkSampler sampler = VK_NULL_HANDLE;
    // The layer reports the misuse but lets the call through, so the sampler does exist and has to
    // be destroyed.
    ASSERT_EQ(vkCreateSampler(context->raw().device, &info, nullptr, &sampler), VK_SUCCESS);
    vkDestroySampler(context->raw().device, sampler, nullptr);
    EXPECT_FALSE(context->validation_messages().empty());
}

TEST(ValidationLayer, NamesObjectsByTheirLabels) {
    auto context = testing::validated_context();
    // A copy from an image still in its undefined layout, bypassing the barrier helper: an error to the layer only.
    const Image image = context->create_image({"labelled_texels", 4, 4, 1, 1, Format::rgba8_unorm, ImageKind::d2,
                                                ImageUsage::sampled | ImageUsage::copy_src});
    // 4 by 4 texels of 4 bytes fill exactly these 64 bytes, leaving the image layout as the
    // mistake to be reported.
    const Buffer buffer = context->create_buffer({"labelled_bytes", 64, BufferUsage::copy_dst});
    {
        Frame frame = context->begin_frame();
        frame.add_pass("copy", [&](CommandRecorder& commands) {
            // Only the buffer is declared; declaring the image too would move it to the right
            // layout and there would be nothing to report.
            commands.use(buffer, Access::copy_dst);
            VkBufferImageCopy copy{};
            copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            copy.imageExtent = {4, 4, 1};
            vkCmdCopyImageToBuffer(commands.handle(), image.handle(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer.handle(), 1, &copy);
        });
        context->submit(frame);
    }
    // Waits for the submitted copy before the messages are read.
    context->poll(true);
    const std::vector<std::string> messages = context->validation_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_THAT(messages[0], HasSubstr("labelled_texels"));
}

TEST(DeviceSelection, PrefersARealGpuAndNamesWhatIsMissing) {
    DeviceCandidate cpu{"llvmpipe", VK_PHYSICAL_DEVICE_TYPE_CPU, VK_API_VERSION_1_3, true, true, true, true, true};
    // Starting from a copy of the usable CPU candidate, each one differs only in the fields set
    // below it.
    DeviceCandidate gpu = cpu;
    gpu.name = "gpu";
    gpu.type = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    DeviceCandidate old = gpu;
    old.name = "old";
    old.api_version = VK_API_VERSION_1_2;
    old.dynamic_rendering = false;
    const std::vector<DeviceCandidate> all{cpu, old, gpu};
    // The index refers to the list as passed in, where gpu stands last.
    EXPECT_EQ(choose_device(all).index, 2u);
    const std::vector<DeviceCandidate> cpu_and_old{cpu, old};
    // The old candidate is a discrete GPU and still loses to the CPU, because a device must meet
    // the requirements before its type counts.
    EXPECT_EQ(choose_device(cpu_and_old).index, 0u);
    const std::vector<DeviceCandidate> only_old{old};
    const DeviceChoice none = choose_device(only_old);
    EXPECT_FALSE(none.index);
    // The reason gives the device's name and then each unmet requirement, not just the first.
    EXPECT_EQ(none.reason, "old: Vulkan 1.2 (1.3 needed), no dynamic rendering");
    EXPECT_EQ(choose_device({}).reason, "no Vulkan driver found");
}

TEST(GpuContextCreation, NoDriverIsAnErrorNotACrash) {
    const char* previous = std::getenv("VK_ICD_FILENAMES");
    // The text is copied now because setenv may invalidate the pointer getenv returned; afterwards
    // previous is only compared with null.
    const std::string saved = previous != nullptr ? previous : "";
    // The Vulkan loader takes its driver list from this variable, so a path that does not exist
    // leaves it without drivers.
    setenv("VK_ICD_FILENAMES", "/nonexistent/icd.json", 1);
    try {
        GpuContext::create();
        ADD_FAILURE() << "a context without a driver";
    } catch (const NoUsableDevice& error) {
        EXPECT_THAT(error.what(), StartsWith("no usable Vulkan device: "));
    }
    // A variable that was not set is removed again, since an empty value would not be the same as
    // none.
    if (previous != nullptr)
        setenv("VK_ICD_FILENAMES", saved.c_str(), 1);
    else
        unsetenv("VK_ICD_FILENAMES");
}

TEST(ProcessSettings, LavapipeThreadsShareTheMachine) {
    struct Case {
        std::uint32_t hardware, contexts, threads;
    };
    // Threads are hardware divided by contexts and at least 1: 16 over 4 gives 4, and 16 over 64
    // would give 0 but gives 1. Zero contexts count as one, and so does unknown hardware.
    const Case cases[] = {{16, 1, 16}, {16, 4, 4}, {16, 16, 1}, {16, 64, 1}, {0, 1, 1}, {16, 0, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(lavapipe_threads_per_device(c.hardware, c.contexts), c.threads) << c.hardware << " " << c.contexts;
}

}  // namespace
}  // namespace render_platform::gpu

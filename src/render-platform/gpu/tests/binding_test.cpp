#include "gpu_fixture.hpp"

#include <render_platform/gpu/binding.hpp>

#include <gmock/gmock.h>

namespace render_platform::gpu {
namespace {

using testing::GpuTest;

TEST(DynamicUniformWriter, SlotsAreTheRecordSizeRoundedUpToTheAlignment) {
    struct Case {
        std::uint64_t size, alignment, stride;
    };
    const Case cases[] = {
        {4, 16, 16},   {16, 16, 16},   {20, 16, 32},   {64, 16, 64},   {100, 16, 112},
        {4, 256, 256}, {256, 256, 256}, {257, 256, 512}, {100, 4, 100}, {6, 4, 8},
    };
    for (const Case& c : cases) {
        DynamicUniformWriter writer(c.size, c.alignment);
        EXPECT_EQ(writer.stride(), c.stride) << c.size << " at " << c.alignment;
        const std::vector<std::byte> record(c.size, std::byte{1});
        EXPECT_EQ(writer.push(record), 0u);
        EXPECT_EQ(writer.push(record), c.stride);
        EXPECT_EQ(writer.push(record), 2 * c.stride);
        EXPECT_EQ(writer.bytes().size(), 3 * c.stride);
    }
    for (std::uint64_t bad : {0u, 2u, 24u, 100u}) EXPECT_THROW(DynamicUniformWriter(16, bad), GpuError) << bad;
    DynamicUniformWriter writer(16, 16);
    EXPECT_THROW(writer.push(std::vector<std::byte>(8)), GpuError);
}

TEST_F(GpuTest, SetsAreRebuiltOnlyWhenTheirResourcesChange) {
    const BindingLayoutEntry entries[] = {{0, BindingType::uniform_buffer, VK_SHADER_STAGE_FRAGMENT_BIT},
                                          {1, BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT}};
    BindingCache& cache = context->bindings();
    const BindGroupLayout layout = cache.layout(entries);
    EXPECT_EQ(cache.layout(entries).handle(), layout.handle());
    const Buffer a = context->create_buffer({"a", 256, BufferUsage::uniform});
    const Buffer b = context->create_buffer({"b", 256, BufferUsage::uniform});
    const Image image = context->create_image({"texture", 4, 4, 1, 1, Format::rgba8_unorm, ImageKind::d2,
                                               ImageUsage::sampled});
    const Sampler sampler = context->create_sampler({});
    const auto group = [&](const Buffer& buffer) {
        const BindingResource resources[] = {{0, BufferBinding{buffer}}, {1, ImageSampler{image.view(), sampler}}};
        return cache.group(layout, resources);
    };
    const VkDescriptorSet first = group(a);
    EXPECT_EQ(group(a), first);
    EXPECT_EQ(cache.sets_built(), 1u);
    const VkDescriptorSet second = group(b);
    EXPECT_NE(second, first);
    EXPECT_EQ(cache.sets_built(), 2u);
    // A set unused for a few frames goes back to its pool; one in use stays.
    for (int i = 0; i < 6; ++i) {
        Frame frame = context->begin_frame();
        EXPECT_EQ(group(a), first);
        context->submit(frame);
    }
    EXPECT_EQ(cache.live_sets(), 1u);
    EXPECT_EQ(cache.sets_built(), 2u);
}

}  // namespace
}  // namespace render_platform::gpu

/*
 * Checks how shader resources get bound: the spacing of records in a dynamic uniform buffer, the
 * reuse and ageing of descriptor sets, and a compute pass that puts both to work. The cache tests
 * repeat lookups over several frames and compare set handles and the cache's counters. The compute
 * test pushes records into the writer, uploads them, binds a set with one dynamic offset and
 * compares the buffer it reads back with values worked out on the CPU.
 */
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
    // A size that is already a multiple keeps its stride, as 64 at 16 does; otherwise it goes up
    // to the next one, so 20 at 16 takes 32 and 257 at 256 takes 512.
    const Case cases[] = {
        {4, 16, 16},   {16, 16, 16},   {20, 16, 32},   {64, 16, 64},   {100, 16, 112},
        {4, 256, 256}, {256, 256, 256}, {257, 256, 512}, {100, 4, 100}, {6, 4, 8},
    };
    for (const Case& c : cases) {
        DynamicUniformWriter writer(c.size, c.alignment);
        EXPECT_EQ(writer.stride(), c.stride) << c.size << " at " << c.alignment;
        const std::vector<std::byte> record(c.size, std::byte{1});
        // push returns the byte offset of the record it stored, so the first is 0 and each later
        // one is a stride further on.
        EXPECT_EQ(writer.push(record), 0u);
        EXPECT_EQ(writer.push(record), c.stride);
        EXPECT_EQ(writer.push(record), 2 * c.stride);
        EXPECT_EQ(writer.bytes().size(), 3 * c.stride);
    }
    // An alignment of 4 is accepted above, yet 2 is refused although it is a power of two; 24 and
    // 100 are refused as multiples of 4 that are not powers of two.
    for (std::uint64_t bad : {0u, 2u, 24u, 100u}) EXPECT_THROW(DynamicUniformWriter(16, bad), GpuError) << bad;
    DynamicUniformWriter writer(16, 16);
    // A record of another size than the writer was made for throws; it is not padded to fit.
    EXPECT_THROW(writer.push(std::vector<std::byte>(8)), GpuError);
}

TEST_F(GpuTest, SetsAreRebuiltOnlyWhenTheirResourcesChange) {
    const BindingLayoutEntry entries[] = {{0, BindingType::uniform_buffer, VK_SHADER_STAGE_FRAGMENT_BIT},
                                          {1, BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT}};
    BindingCache& cache = context->bindings();
    const BindGroupLayout layout = cache.layout(entries);
    // Equal entries give back the same layout handle, so callers may ask again instead of keeping
    // the layout.
    EXPECT_EQ(cache.layout(entries).handle(), layout.handle());
    const Buffer a = context->create_buffer({"a", 256, BufferUsage::uniform});
    const Buffer b = context->create_buffer({"b", 256, BufferUsage::uniform});
    const Image image = context->create_image({"texture", 4, 4, 1, 1, Format::rgba8_unorm, ImageKind::d2,
                                               ImageUsage::sampled});
    const Sampler sampler = context->create_sampler({});
    // The resource array is built anew on every call, so a hit has to come from what it describes
    // and not from its address.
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
    for (std::uint64_t i = 0; i < BindingCache::keep_frames + 2; ++i) {
        Frame frame = context->begin_frame();
        // This lookup keeps the set of a in use, while the set of b is not asked for again and
        // ages past keep_frames.
        EXPECT_EQ(group(a), first);
        context->submit(frame);
    }
    EXPECT_EQ(cache.live_sets(), 1u);
    // sets_built is a running total that eviction does not lower, so 2 here means the set of a was
    // never rebuilt.
    EXPECT_EQ(cache.sets_built(), 2u);
}

TEST_F(GpuTest, TheSetsOfAHistoryPairUsedEveryOtherFrameAreBuiltOnce) {
    const BindingLayoutEntry entries[] = {{0, BindingType::sampled_image, VK_SHADER_STAGE_FRAGMENT_BIT},
                                          {1, BindingType::sampled_image, VK_SHADER_STAGE_FRAGMENT_BIT}};
    BindingCache& cache = context->bindings();
    const BindGroupLayout layout = cache.layout(entries);
    const ImageDesc desc{"history", 4, 4, 1, 1, Format::rgba8_unorm, ImageKind::d2, ImageUsage::sampled};
    const Image pair[] = {context->create_image(desc), context->create_image(desc)};
    // Only what the loop builds is to be counted, so the total is taken as a starting point.
    const std::size_t built = cache.sets_built();
    // A window frame: the view's pass, then the GUI's and the presentation's submissions.
    for (int frame = 0; frame < 20; ++frame) {
        // Even frames bind images 0 and 1, odd frames 1 and 0, which makes two distinct sets.
        const BindingResource resources[] = {{0, pair[frame % 2].view()}, {1, pair[1 - frame % 2].view()}};
        for (int submission = 0; submission < 4; ++submission) {
            Frame gpu_frame = context->begin_frame();
            // One submission in four looks the set up, so window frames 0 and 2 ask for the same
            // set eight submissions apart, and the cache has to hold it across that gap.
            if (submission == 0) cache.group(layout, resources);
            context->submit(gpu_frame);
        }
    }
    EXPECT_EQ(cache.sets_built() - built, 2u);
}

TEST_F(GpuTest, ShadersReadSampledTexelsAndDynamicUniformsAtTheirOffsets) {
    context->shaders().library().add("test/fetch.comp", R"(#version 450
layout(local_size_x = 4, local_size_y = 4) in;
layout(set = 0, binding = 0) uniform sampler2D tex;
layout(set = 0, binding = 1) buffer Out { vec4 texels[]; };
layout(set = 0, binding = 2) uniform Scale { vec4 scale; };
void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    texels[p.y * 4 + p.x] = texelFetch(tex, p, 0) * scale;
}
)");
    const BindingLayoutEntry entries[] = {{0, BindingType::combined_image_sampler, VK_SHADER_STAGE_COMPUTE_BIT},
                                          {1, BindingType::storage_buffer, VK_SHADER_STAGE_COMPUTE_BIT},
                                          {2, BindingType::dynamic_uniform_buffer, VK_SHADER_STAGE_COMPUTE_BIT}};
    const BindGroupLayout layout = context->bindings().layout(entries);
    ComputePipelineDesc desc;
    desc.label = "fetch";
    desc.compute = {"test/fetch.comp", ShaderStage::compute};
    // The pipeline and the group below share this layout, as Vulkan requires of a set bound to a
    // pipeline.
    desc.layout.sets = {layout};
    const PipelineId pipeline = context->pipelines().queue(std::move(desc));
    context->pipelines().process();
    ASSERT_EQ(context->pipelines().state(pipeline), PipelineState::ready) << context->pipelines().failure(pipeline);

    std::vector<std::uint8_t> texels(4 * 4 * 4);
    // The largest value is 63 * 4 + 1 = 253, so no byte wraps and every channel of every texel is
    // different.
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>(i * 4 + 1);
    const Image texture = context->create_image({"texture", 4, 4, 1, 1, Format::rgba8_unorm, ImageKind::d2,
                                                 ImageUsage::sampled | ImageUsage::copy_dst});
    context->write_image(texture, 0, testing::bytes_of(texels));
    DynamicUniformWriter scales(16, context->limits().min_uniform_offset_alignment);
    // This record sits at offset 0. If the dynamic offset were ignored, the shader would scale by
    // zero and every output would be 0.
    const std::vector<float> ignored{0, 0, 0, 0};
    // A factor of its own for each channel makes swapped channels show.
    const std::vector<float> wanted{1, 2, 4, 0.5f};
    scales.push(testing::bytes_of(ignored));
    const std::uint32_t offset = scales.push(testing::bytes_of(wanted));
    const Buffer uniforms = context->create_buffer({"scales", scales.bytes().size(), BufferUsage::uniform});
    context->write_buffer(uniforms, 0, scales.bytes());
    // Sixteen texels, each stored as a vec4 of 16 bytes.
    const Buffer out = context->create_buffer({"texels", 16 * 16, BufferUsage::storage});

    Frame frame = context->begin_frame();
    frame.add_pass("fetch", [&](CommandRecorder& r) {
        // The uses are declared ahead of the dispatch because the recorder derives its barriers
        // from them.
        r.use(texture, Access::sampled);
        r.use(uniforms, Access::uniform);
        r.use(out, Access::storage_write);
        ASSERT_TRUE(r.bind_pipeline(pipeline));
        const BindingResource resources[] = {{0, ImageSampler{texture.view(), context->create_sampler({})}},
                                             {1, BufferBinding{out}},
                                             {2, BufferBinding{uniforms, 0, 16}}};
        // One offset for the one dynamic binding; Vulkan adds it to the binding's base of 0, and
        // the 16 byte range then covers just the wanted record.
        r.bind_group(0, context->bindings().group(layout, resources), std::span(&offset, 1));
        // The shader's local size is 4 by 4, so a single group covers the whole image.
        r.dispatch(1);
    });
    context->submit(frame);
    const auto read = context->read_buffer(out, 0, out.size());
    ASSERT_TRUE(read.ok()) << read.error().what();
    const std::vector<float> values = testing::values_of<float>(read.value());
    // Worked for i = 6: the byte is 25, the blue factor is 4, and 25 / 255 * 4 gives about 0.392.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_FLOAT_EQ(values[i], static_cast<float>(texels[i]) / 255.0f * wanted[i % 4]) << i;
}

}  // namespace
}  // namespace render_platform::gpu

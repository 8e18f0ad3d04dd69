// Barriers by mip level: a pass samples one level of an image while it
// stores into another, and later whole-image uses meet every level where it
// was left.

#include "gpu_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace render_platform::gpu {
namespace {

using testing::bytes_of;
using testing::GpuTest;
using testing::values_of;

constexpr std::uint32_t kSide = 8;
constexpr std::uint32_t kLevels = 3;

class LevelUseTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // Each texel of the level below, doubled, into the level of half its size.
        context->shaders().library().add("test/halve.comp", R"(#version 450
#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 4, local_size_y = 4) in;
layout(set = 0, binding = 0) uniform texture2D below;
layout(set = 0, binding = 1, r32f) uniform writeonly image2D above;
void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(p, imageSize(above)))) return;
    imageStore(above, p, vec4(2.0 * texelFetch(below, 2 * p, 0).r));
}
)");
        const BindingLayoutEntry entries[] = {{0, BindingType::sampled_image, VK_SHADER_STAGE_COMPUTE_BIT},
                                              {1, BindingType::storage_image, VK_SHADER_STAGE_COMPUTE_BIT}};
        layout = context->bindings().layout(entries);
        ComputePipelineDesc desc;
        desc.label = "halve";
        desc.compute = {"test/halve.comp", ShaderStage::compute};
        desc.layout.sets = {layout};
        pipeline = context->pipelines().queue(std::move(desc));
        context->pipelines().process();
        ASSERT_EQ(context->pipelines().state(pipeline), PipelineState::ready) << context->pipelines().failure(pipeline);
        image = context->create_image({"levels", kSide, kSide, 1, kLevels, Format::r32_float, ImageKind::d2,
                                       ImageUsage::sampled | ImageUsage::storage | ImageUsage::copy_src | ImageUsage::copy_dst});
    }

    // Level `mip` filled from the level below it by the shader.
    void halve(CommandRecorder& r, std::uint32_t mip) {
        r.use(image, mip - 1, 1, Access::sampled);
        r.use(image, mip, 1, Access::storage_write);
        ASSERT_TRUE(r.bind_pipeline(pipeline));
        const BindingResource group[] = {{0, image.view(ImageKind::d2, 0, 1, mip - 1, 1)}, {1, image.view(ImageKind::d2, 0, 1, mip, 1)}};
        r.bind_group(0, context->bindings().group(layout, group));
        r.dispatch(1, 1);
    }

    std::vector<float> level(std::uint32_t mip) {
        const Outcome<ImageData> read = context->read_image(image, 0, mip);
        EXPECT_TRUE(read.ok()) << read.error().what();
        return read.ok() ? values_of<float>(read.value().bytes) : std::vector<float>{};
    }

    BindGroupLayout layout;
    PipelineId pipeline = 0;
    Image image;
};

TEST_F(LevelUseTest, APassSamplesOneLevelWhileItStoresTheNext) {
    std::vector<float> base(kSide * kSide);
    for (std::size_t i = 0; i < base.size(); ++i) base[i] = static_cast<float>(i);
    context->write_image(image, 0, bytes_of(base));
    Frame frame = context->begin_frame();
    frame.add_pass("chain", [&](CommandRecorder& r) {
        halve(r, 1);
        halve(r, 2);
    });
    context->submit(frame);
    // Level 1 texel (x, y) is 2 × base(2x, 2y); level 2 texel (x, y) is 4 × base(4x, 4y).
    const std::vector<float> one = level(1), two = level(2);
    ASSERT_EQ(one.size(), 16u);
    ASSERT_EQ(two.size(), 4u);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(one[y * 4 + x], 2.0f * base[2 * y * kSide + 2 * x]) << x << ", " << y;
    }
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 2; ++x) EXPECT_EQ(two[y * 2 + x], 4.0f * base[4 * y * kSide + 4 * x]) << x << ", " << y;
    }
    // The whole-image reads moved each level from its own layout.
    EXPECT_EQ(level(0), base);
}

TEST_F(LevelUseTest, LevelsOutsideTheImageAreRefused) {
    Frame frame = context->begin_frame();
    frame.add_pass("outside", [&](CommandRecorder& r) {
        EXPECT_THROW(r.use(image, 2, 2, Access::sampled), GpuError);
        EXPECT_THROW(r.use(image, 0, 0, Access::sampled), GpuError);
        EXPECT_NO_THROW(r.use(image, 2, 1, Access::sampled));
    });
    context->submit(frame);
}

}  // namespace
}  // namespace render_platform::gpu

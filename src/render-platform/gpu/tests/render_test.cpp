/*
 * Clears, draws and computes on the GPU, reads the results back and compares them with exact bytes
 * or with geometry worked out on the CPU. Drawing tests put shader text in the library, queue a
 * pipeline, call process to make it ready, record a pass, submit the frame and then read the
 * target. draw_clip_space bundles that sequence for tests that draw without culling, and covered
 * turns the resulting alpha into a coverage mask. Tests that need other state, such as culling,
 * compute or read-backs inside a frame, record their own passes.
 */
#include "gpu_fixture.hpp"

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/pipeline.hpp>
#include <render_platform/gpu/shader.hpp>

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace render_platform::gpu {
namespace {

using testing::bytes_of;
using testing::GpuTest;
using testing::values_of;

constexpr std::uint32_t size = 64;

// Positions pass through untouched, so a test controls depth and w directly through its vertex
// data.
const char* pass_through_vert = R"(#version 450
layout(location = 0) in vec4 clip;
void main() { gl_Position = clip; }
)";

// Alpha 1 marks a drawn pixel, since draw_clip_space clears alpha to 0. The differing red, green
// and blue values would reveal swapped channels.
const char* constant_frag = R"(#version 450
layout(location = 0) out vec4 colour;
void main() { colour = vec4(1.0, 0.5, 0.25, 1.0); }
)";

// copy_src is there for the read-back that follows rendering.
Image colour_target(GpuContext& context, Format format = Format::rgba8_unorm) {
    return context.create_image({"target", size, size, 1, 1, format, ImageKind::d2,
                                 ImageUsage::color_attachment | ImageUsage::copy_src});
}

Image depth_target(GpuContext& context, Format format = Format::d32_float) {
    return context.create_image({"depth", size, size, 1, 1, format, ImageKind::d2,
                                 ImageUsage::depth_attachment | ImageUsage::copy_src});
}

// Queues a pipeline and drives it to ready, checking both states on the way: queue leaves it
// pending, and process does the building. On failure the pipeline's own message is printed.
PipelineId clip_space_pipeline(GpuContext& context, bool depth) {
    context.shaders().library().add("test/pass_through.vert", pass_through_vert);
    context.shaders().library().add("test/constant.frag", constant_frag);
    GraphicsPipelineDesc desc;
    desc.label = "clip space";
    desc.vertex = {"test/pass_through.vert", ShaderStage::vertex};
    desc.fragment = ShaderSource{"test/constant.frag", ShaderStage::fragment};
    // The stride of 16 bytes is one vec4 of 32-bit floats, matching location 0 in the vertex
    // shader.
    desc.vertex_buffers = {{16, false, {{0, VertexFormat::float32x4, 0}}}};
    // With culling off, callers may list triangle corners in either winding.
    desc.cull = VK_CULL_MODE_NONE;
    desc.color_targets = {{Format::rgba8_unorm}};
    // Depth state has to go together with a depth attachment in the pass, so draw_clip_space
    // derives the flag from its depth pointer.
    if (depth) desc.depth = DepthState{};
    const PipelineId id = context.pipelines().queue(std::move(desc));
    EXPECT_EQ(context.pipelines().state(id), PipelineState::pending);
    context.pipelines().process();
    EXPECT_EQ(context.pipelines().state(id), PipelineState::ready) << context.pipelines().failure(id);
    return id;
}

// Draws clip-space vertices into a cleared colour target (and depth target); returns what it holds.
void draw_clip_space(GpuContext& context, const std::vector<float>& clip, const Image& colour, const Image* depth) {
    const PipelineId pipeline = clip_space_pipeline(context, depth != nullptr);
    const Buffer vertices = context.create_buffer({"vertices", clip.size() * sizeof(float), BufferUsage::vertex});
    context.write_buffer(vertices, 0, bytes_of(clip));
    Frame frame = context.begin_frame();
    frame.add_pass("draw", [&](CommandRecorder& r) {
        // Declared ahead of begin_rendering, because Vulkan does not permit buffer barriers inside
        // a dynamic rendering scope.
        r.use(vertices, Access::vertex);
        // Zero alpha is the background value that covered tests for.
        const ColorAttachment colours[] = {{colour.view(), VkClearColorValue{{0.0f, 0.0f, 0.0f, 0.0f}}}};
        // Depth is cleared to 0, which is infinitely far away in the reverse-Z convention of the
        // tilted plane test.
        const DepthAttachment depth_attachment{depth != nullptr ? depth->view() : ImageView(), 0.0f};
        r.begin_rendering({colours, depth != nullptr ? &depth_attachment : nullptr});
        ASSERT_TRUE(r.bind_pipeline(pipeline));
        r.bind_vertex_buffer(0, vertices);
        // Four floats make one vertex, so the 24 floats of a quad draw 6 vertices.
        r.draw(static_cast<std::uint32_t>(clip.size() / 4));
        r.end_rendering();
    });
    context.submit(frame);
}

// Reads the fourth byte of 4-byte texels, so it suits 8-bit RGBA data and no wider format. Pixel
// 5, for example, is decided by byte 23.
std::vector<bool> covered(const ImageData& data) {
    std::vector<bool> mask(data.width * data.height);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = data.bytes[i * 4 + 3] != std::byte{0};
    return mask;
}

// CPU reference for the sRGB transfer curve, with a linear segment near black and a power segment
// above it. For 0.2 it gives about 0.4845, which u8 turns into 124.
float srgb_encode(float linear) {
    return linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

// Clears one fresh image per format and compares the whole read-back with a repeated texel
// pattern. Expected bytes are in little-endian memory order: the half float 0.25 is 0x3400 and
// appears as 0x00, 0x34.
TEST_F(GpuTest, ClearsEveryTargetFormatToExactBytes) {
    const auto u8 = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255.0f)); };
    struct Case {
        Format format;
        VkClearColorValue clear;
        std::vector<std::uint8_t> texel;
    };
    // Integer clears go in through the uint32 member of the union. 0xDEADBEEF needs more
    // significant bits than a float has, so a detour through float would change it.
    VkClearColorValue uint_clear{};
    uint_clear.uint32[0] = 0xDEADBEEFu;
    VkClearColorValue uint4_clear{};
    uint4_clear.uint32[0] = 1;
    uint4_clear.uint32[1] = 2;
    uint4_clear.uint32[2] = 0xDEADBEEFu;
    uint4_clear.uint32[3] = 0x80000000u;
    // The expected bytes are copied from the float's own representation instead of being written
    // out by hand.
    const float r32 = 1.5f;
    std::vector<std::uint8_t> r32_bytes(4);
    std::memcpy(r32_bytes.data(), &r32, 4);
    const std::vector<Case> cases{
        {Format::rgba8_unorm, {{0.2f, 0.4f, 0.6f, 1.0f}}, {51, 102, 153, 255}},
        {Format::rgba8_srgb,
         {{0.2f, 0.4f, 0.6f, 1.0f}},
         {u8(srgb_encode(0.2f)), u8(srgb_encode(0.4f)), u8(srgb_encode(0.6f)), 255}},
        {Format::rgba16_float, {{0.25f, 0.5f, -2.0f, 1.0f}}, {0x00, 0x34, 0x00, 0x38, 0x00, 0xC0, 0x00, 0x3C}},
        {Format::r32_float, {{r32, 0, 0, 0}}, r32_bytes},
        {Format::r32_uint, uint_clear, {0xEF, 0xBE, 0xAD, 0xDE}},
        {Format::rg16_float, {{0.25f, -2.0f, 0.0f, 0.0f}}, {0x00, 0x34, 0x00, 0xC0}},
        {Format::rgba32_uint, uint4_clear, {1, 0, 0, 0, 2, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE, 0, 0, 0, 0x80}},
    };
    for (const Case& c : cases) {
        const Image target = colour_target(*context, c.format);
        Frame frame = context->begin_frame();
        frame.add_pass("clear", [&](CommandRecorder& r) {
            const ColorAttachment colours[] = {{target.view(), c.clear}};
            r.begin_rendering({colours});
            r.end_rendering();
        });
        context->submit(frame);
        const Outcome<ImageData> read = context->read_image(target);
        ASSERT_TRUE(read.ok()) << read.error().what();
        // The size is asserted first because the comparison below repeats the texel by modulo and
        // would accept a truncated image. For rgba32_uint it is 64 x 64 x 16 = 65536 bytes.
        ASSERT_EQ(read.value().bytes.size(), size * size * c.texel.size()) << format_info(c.format).name;
        // Mismatches are counted and reported once, which avoids thousands of separate failures.
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < read.value().bytes.size(); ++i)
            wrong += read.value().bytes[i] != std::byte{c.texel[i % c.texel.size()]};
        EXPECT_EQ(wrong, 0u) << format_info(c.format).name;
    }

    // Depth formats take their clear value through a depth attachment, so they cannot share the
    // colour loop.
    for (const Format format : {Format::d32_float, Format::d16_unorm}) {
        const Image depth = depth_target(*context, format);
        Frame frame = context->begin_frame();
        frame.add_pass("clear depth", [&](CommandRecorder& r) {
            const DepthAttachment attachment{depth.view(), 0.25f};
            // The empty first member means that there is no colour attachment, just depth.
            r.begin_rendering({{}, &attachment});
            r.end_rendering();
        });
        context->submit(frame);
        const Outcome<ImageData> read = context->read_image(depth);
        ASSERT_TRUE(read.ok()) << read.error().what();
        ASSERT_EQ(read.value().bytes.size(), layer_bytes(format, size, size)) << format_info(format).name;
        if (format == Format::d32_float) {
            EXPECT_THAT(values_of<float>(read.value().bytes), ::testing::Each(0.25f));
        } else {
            // 0.25 of the unorm range, rounded to nearest.
            EXPECT_THAT(values_of<std::uint16_t>(read.value().bytes), ::testing::Each(16384));
        }
    }
}

TEST_F(GpuTest, ClearsAWholeImageOutsideAPassAndARectangleOfAnAttachmentInsideOne) {
    // Every level and layer of an image cleared outside a pass, then read as a copy source in the same frame.
    const Image image = context->create_image({"cleared", size, size, 2, 2, Format::r32_uint, ImageKind::d2_array,
                                               ImageUsage::storage | ImageUsage::copy_dst | ImageUsage::copy_src});
    // Same extent, layers and levels as the cleared image, so level 1 maps onto level 1 for both
    // layers.
    const Image copy = context->create_image({"copy", size, size, 2, 2, Format::r32_uint, ImageKind::d2_array,
                                              ImageUsage::storage | ImageUsage::copy_dst | ImageUsage::copy_src});
    VkClearColorValue end{};
    end.uint32[0] = 0xDEADBEEFu;
    const Image target = colour_target(*context);
    Frame frame = context->begin_frame();
    frame.add_pass("clears", [&](CommandRecorder& r) {
        // Recorded before begin_rendering, since Vulkan allows whole-image clears only outside a
        // rendering scope.
        r.clear_image(image, end);
        // The copy reads what the clear has just written within the same pass, so it yields the
        // clear value only if the two are ordered on the GPU. Level 0 of the copy is never
        // written, which is why the check further down reads level 1.
        r.copy_image(image, 1, copy, 1);
        const ColorAttachment colours[] = {{target.view(), VkClearColorValue{{0.0f, 0.0f, 0.0f, 0.0f}}}};
        r.begin_rendering({colours});
        // The last four arguments are x, y, width and height: columns 8 to 23 and rows 4 to 27.
        // All four differ, so a swapped pair would move or reshape the rectangle.
        r.clear_attachment(0, VkClearColorValue{{1.0f, 1.0f, 1.0f, 1.0f}}, 8, 4, 16, 24);
        r.end_rendering();
    });
    context->submit(frame);
    for (const std::uint32_t layer : {0u, 1u}) {
        for (const std::uint32_t mip : {0u, 1u}) {
            const Outcome<ImageData> read = context->read_image(image, layer, mip);
            ASSERT_TRUE(read.ok()) << read.error().what();
            EXPECT_THAT(values_of<std::uint32_t>(read.value().bytes), ::testing::Each(0xDEADBEEFu)) << layer << " " << mip;
        }
    }
    // Layer 1 is read to show that the copy went past the first layer.
    const Outcome<ImageData> copied = context->read_image(copy, 1, 1);
    ASSERT_TRUE(copied.ok()) << copied.error().what();
    EXPECT_THAT(values_of<std::uint32_t>(copied.value().bytes), ::testing::Each(0xDEADBEEFu));
    const Outcome<ImageData> read = context->read_image(target);
    ASSERT_TRUE(read.ok()) << read.error().what();
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            // Half-open bounds: 8 + 16 = 24 and 4 + 24 = 28 are the first column and row outside.
            const bool inside = x >= 8 && x < 24 && y >= 4 && y < 28;
            // One byte per pixel is enough, since red is 0 in the background and 255 in the
            // rectangle.
            wrong += read.value().bytes[(y * size + x) * 4] != std::byte{inside ? std::uint8_t{255} : std::uint8_t{0}};
        }
    }
    EXPECT_EQ(wrong, 0u);
    // A depth image is cleared by the pass that draws into it, a rectangle of it inside the pass.
    const Image depth = depth_target(*context);
    Frame depth_frame = context->begin_frame();
    depth_frame.add_pass("depth", [&](CommandRecorder& r) {
        // clear_image refuses a depth image with an exception, and the same recorder then goes on
        // to record the accepted way.
        EXPECT_THROW(r.clear_image(depth, end), GpuError);
        const DepthAttachment attachment{depth.view(), 0.25f};
        r.begin_rendering({{}, &attachment});
        // Covers columns 4 to 23 and rows 8 to 19; the rest keeps the 0.25 from the start of the
        // pass.
        r.clear_depth_attachment(0.75f, 4, 8, 20, 12);
        r.end_rendering();
    });
    context->submit(depth_frame);
    const Outcome<ImageData> depths = context->read_image(depth);
    ASSERT_TRUE(depths.ok()) << depths.error().what();
    const std::vector<float> values = values_of<float>(depths.value().bytes);
    std::size_t wrong_depths = 0;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const bool inside = x >= 4 && x < 24 && y >= 8 && y < 20;
            // Exact comparison works because 0.25 and 0.75 are both exact in a 32-bit float.
            wrong_depths += values[y * size + x] != (inside ? 0.75f : 0.25f);
        }
    }
    EXPECT_EQ(wrong_depths, 0u);
}

TEST_F(GpuTest, ScreenSpaceFormatsServeAsAttachmentsAndStorageImages) {
    struct Case {
        Format format;
        ImageUsage usage;
    };
    const Case cases[] = {
        {Format::d16_unorm, ImageUsage::depth_attachment | ImageUsage::sampled},
        {Format::rg16_float, ImageUsage::color_attachment | ImageUsage::storage | ImageUsage::sampled},
        {Format::rgba32_uint, ImageUsage::color_attachment | ImageUsage::storage | ImageUsage::sampled},
    };
    for (const Case& c : cases) {
        // Nothing is rendered here: the check is that create_image accepts the format together
        // with this combination of usages.
        EXPECT_NO_THROW(context->create_image({"screen", size, size, 1, 1, c.format, ImageKind::d2, c.usage}))
            << format_info(c.format).name;
    }
}

TEST_F(GpuTest, FullTargetQuadCoversEveryPixel) {
    const Image target = colour_target(*context);
    // Two triangles share the diagonal from (-1, -1) to (1, 1). A gap along it would leave cleared
    // pixels, which count as wrong.
    const std::vector<float> quad{-1, -1, 0.5f, 1, 1, -1, 0.5f, 1, 1, 1, 0.5f, 1,
                                  -1, -1, 0.5f, 1, 1, 1,  0.5f, 1, -1, 1, 0.5f, 1};
    draw_clip_space(*context, quad, target, nullptr);
    const Outcome<ImageData> read = context->read_image(target);
    ASSERT_TRUE(read.ok()) << read.error().what();
    // The shader's constant colour in 8 bits: 0.5 x 255 = 127.5 becomes 128, and 0.25 x 255 =
    // 63.75 becomes 64.
    const std::vector<std::uint8_t> expected{255, 128, 64, 255};
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < read.value().bytes.size(); ++i)
        wrong += read.value().bytes[i] != std::byte{expected[i % 4]};
    EXPECT_EQ(wrong, 0u);
}

TEST_F(GpuTest, TriangleCoversItsAnalyticAreaWithinOnePixelPerEdge) {
    // Pixel coordinates, origin top left; clip space has y up.
    const std::array<std::array<double, 2>, 3> corners{{{5.3, 7.1}, {58.6, 20.4}, {17.9, 55.2}}};
    std::vector<float> clip;
    // Maps pixels to clip space and flips y. The corner (5.3, 7.1) becomes about (-0.834, 0.778),
    // in the upper left. With w = 1 the perspective divide changes nothing.
    for (const auto& c : corners) {
        clip.push_back(static_cast<float>(c[0] / size * 2.0 - 1.0));
        clip.push_back(static_cast<float>(1.0 - c[1] / size * 2.0));
        clip.push_back(0.5f);
        clip.push_back(1.0f);
    }
    const Image target = colour_target(*context);
    draw_clip_space(*context, clip, target, nullptr);
    const Outcome<ImageData> read = context->read_image(target);
    ASSERT_TRUE(read.ok()) << read.error().what();
    const std::vector<bool> mask = covered(read.value());

    double area = 0.0;
    double perimeter = 0.0;
    for (int i = 0; i < 3; ++i) {
        const auto& a = corners[i];
        const auto& b = corners[(i + 1) % 3];
        // Shoelace sum, giving twice the signed area. For these corners the area comes to about
        // 1198 pixels and the perimeter to about 158.
        area += a[0] * b[1] - b[0] * a[1];
        perimeter += std::hypot(b[0] - a[0], b[1] - a[1]);
    }
    area = std::abs(area) / 2.0;
    // Signed distance of a pixel centre from each edge, positive inside.
    const double orientation = (corners[1][0] - corners[0][0]) * (corners[2][1] - corners[0][1]) -
                               (corners[1][1] - corners[0][1]) * (corners[2][0] - corners[0][0]);
    std::size_t count = 0;
    std::size_t misplaced = 0;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            // Starts above any distance possible in a 64-pixel target, so the first edge replaces
            // it.
            double nearest = 1e9;
            for (int i = 0; i < 3; ++i) {
                const auto& a = corners[i];
                const auto& b = corners[(i + 1) % 3];
                // The cross product is the distance from the edge's line times the edge length;
                // the next statement divides the length out. Multiplying by the sign of
                // orientation makes the inside positive whichever way the corners run.
                const double cross = (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
                nearest = std::min(nearest, cross * (orientation > 0 ? 1 : -1) / std::hypot(b[0] - a[0], b[1] - a[1]));
            }
            const bool hit = mask[y * size + x];
            count += hit;
            // Pixels within one pixel of an edge may go either way, which leaves room for
            // rasterizer precision. Beyond that band coverage has to match: a centre more than 1
            // inside must be hit, and one more than 1 outside must not.
            if ((nearest > 1.0 && !hit) || (nearest < -1.0 && hit)) ++misplaced;
        }
    }
    EXPECT_EQ(misplaced, 0u);
    // At most about one pixel of error per unit of edge length is allowed, hence the perimeter as
    // tolerance.
    EXPECT_NEAR(static_cast<double>(count), area, perimeter);
}

TEST_F(GpuTest, TiltedPlaneDepthGivesViewDistance) {
    // Reverse-Z perspective with an infinite far plane: depth = near / distance along the view axis.
    const double near = 0.1;
    // About 1.83. The square target needs no aspect correction, so x and y share it.
    const double focal = 1.0 / std::tan(0.5 * 1.0);  // 1 rad vertical field of view, square target
    // Writes near as clip z and the view distance -z as w, so the divide leaves near / distance. A
    // point 3 units away gets a depth of about 0.033; one on the near plane would get 1.
    const auto project = [&](double x, double y, double z) {
        return std::array<float, 4>{static_cast<float>(focal * x), static_cast<float>(focal * y),
                                    static_cast<float>(near), static_cast<float>(-z)};
    };
    // The plane z = -(3 + 0.2 x) in view space, as two triangles reaching past the view.
    const auto on_plane = [&](double x, double y) { return project(x, y, -(3.0 + 0.2 * x)); };
    // At x = -8 the plane is 1.4 units away and at x = 8 it is 4.6, so w is positive at all
    // corners. Even at the far side the corners project to about 3.2, well outside the -1 to 1
    // range, so the plane fills the target.
    std::vector<float> clip;
    for (const auto& corner : {on_plane(-8, -8), on_plane(8, -8), on_plane(8, 8), on_plane(-8, -8), on_plane(8, 8),
                               on_plane(-8, 8)})
        clip.insert(clip.end(), corner.begin(), corner.end());
    const Image colour = colour_target(*context);
    const Image depth = depth_target(*context);
    draw_clip_space(*context, clip, colour, &depth);
    const Outcome<ImageData> read = context->read_image(depth);
    ASSERT_TRUE(read.ok()) << read.error().what();
    const std::vector<float> depths = values_of<float>(read.value().bytes);
    double worst = 0.0;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            // Sampled at the pixel centre: column 0 gives -0.984375, for which the expected
            // distance is about 2.709. Rows do not enter, since the plane does not depend on y.
            const double ndc_x = (x + 0.5) / size * 2.0 - 1.0;
            // The ray through the pixel centre, (dx t, dy t, -t), meets the plane at t = 3 / (1 - 0.2 dx).
            const double expected = 3.0 / (1.0 - 0.2 * ndc_x / focal);
            // Inverts the projection. A pixel the plane missed would still hold the cleared 0,
            // give an infinite distance and fail the bound.
            const double distance = near / depths[y * size + x];
            worst = std::max(worst, std::abs(distance - expected) / expected);
        }
    }
    // The error is relative, so near and far parts of the plane are held to the same precision.
    EXPECT_LT(worst, 1e-5);
}

// Runs a compute shader that fills a buffer with i * i plus an offset, covering a specialization
// constant, a storage buffer binding and a push constant in one dispatch.
TEST_F(GpuTest, ComputePassWritesAKnownPattern) {
    context->shaders().library().add("test/pattern.comp", R"(#version 450
layout(local_size_x = 64) in;
layout(constant_id = 0) const uint OFFSET = 0;
layout(set = 0, binding = 0) buffer Data { uint values[]; };
layout(push_constant) uniform Push { uint count; };
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i < count) values[i] = i * i + OFFSET;
}
)");
    const BindingLayoutEntry entries[] = {{0, BindingType::storage_buffer, VK_SHADER_STAGE_COMPUTE_BIT}};
    // The same layout is used for the pipeline and for the bind group, which keeps the two
    // compatible.
    const BindGroupLayout layout = context->bindings().layout(entries);
    ComputePipelineDesc desc;
    desc.label = "pattern";
    desc.compute = {"test/pattern.comp", ShaderStage::compute};
    // Sets constant_id 0 to 7. The shader's default is 0, so the 7 in the final check shows that
    // the override arrived.
    desc.specialization = {{0, 7}};
    // One push constant range of 4 bytes at offset 0, the size of the shader's single uint.
    desc.layout = {{layout}, {{VK_SHADER_STAGE_COMPUTE_BIT, 0, 4}}};
    const PipelineId pipeline = context->pipelines().queue(std::move(desc));
    context->pipelines().process();
    ASSERT_EQ(context->pipelines().state(pipeline), PipelineState::ready) << context->pipelines().failure(pipeline);

    // Deliberately not a multiple of the workgroup size of 64, so the last group is only partly
    // used.
    const std::uint32_t count = 1000;
    const Buffer data = context->create_buffer({"pattern", count * 4, BufferUsage::storage});
    Frame frame = context->begin_frame();
    frame.add_pass("pattern", [&](CommandRecorder& r) {
        // Declares the shader write before the dispatch; the buffer is read back once the frame is
        // submitted.
        r.use(data, Access::storage_write);
        ASSERT_TRUE(r.bind_pipeline(pipeline));
        const BindingResource resources[] = {{0, BufferBinding{data}}};
        r.bind_group(0, context->bindings().group(layout, resources));
        r.push_constants(VK_SHADER_STAGE_COMPUTE_BIT, 0, std::as_bytes(std::span(&count, 1)));
        // Rounds up to whole groups: (1000 + 63) / 64 = 16, which is 1024 invocations. The count
        // test in the shader keeps the last 24 from writing past the buffer.
        r.dispatch((count + 63) / 64);
    });
    context->submit(frame);
    const auto read = context->read_buffer(data, 0, count * 4);
    ASSERT_TRUE(read.ok()) << read.error().what();
    const std::vector<std::uint32_t> values = values_of<std::uint32_t>(read.value());
    // ASSERT stops at the first wrong element, and the streamed index tells which one it was.
    for (std::uint32_t i = 0; i < count; ++i) ASSERT_EQ(values[i], i * i + 7) << i;
}

TEST_F(GpuTest, ReadBacksInsideAFrameAndCompletionCallbacksRunInOrderAfterTheWork) {
    const Image target = colour_target(*context);
    // The callbacks below capture these locals by reference, so both must stay alive until poll
    // has run them.
    std::vector<std::string> events;
    std::optional<Outcome<ImageData>> inside;
    {
        Frame frame = context->begin_frame();
        frame.add_pass("clear", [&](CommandRecorder& r) {
            const ColorAttachment colours[] = {{target.view(), VkClearColorValue{{0, 1, 0, 1}}}};
            r.begin_rendering({colours});
            r.end_rendering();
        });
        frame.read_image(target, 0, [&](Outcome<ImageData> data) {
            events.emplace_back("read");
            inside.emplace(std::move(data));
        });
        // The read-back recorded in the frame does not count as a pass.
        EXPECT_EQ(frame.pass_count(), 1u);
        // Registered before the submit, yet expected to run after the frame's read callback.
        context->on_submitted_work_done([&] { events.emplace_back("work done before the frame"); });
        context->submit(frame);
    }
    context->on_submitted_work_done([&] { events.emplace_back("work done"); });
    // Neither submit nor registration may run a callback; they are delivered by poll.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(context->poll(true));
    EXPECT_EQ(events, (std::vector<std::string>{"read", "work done before the frame", "work done"}));
    ASSERT_TRUE(inside && inside->ok());
    // A separate read after the frame must give the same bytes as the one recorded inside it.
    const Outcome<ImageData> after = context->read_image(target);
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(inside->value().bytes, after.value().bytes);
    // Byte 1 is the green channel of the first pixel, cleared to 1.
    EXPECT_EQ(after.value().bytes[1], std::byte{255});
}

TEST_F(GpuTest, BackFacesAreCulledInYUpClipSpace) {
    // Counter-clockwise as seen with y up is the front face.
    const std::vector<float> front{-0.5f, -0.5f, 0.5f, 1, 0.5f, -0.5f, 0.5f, 1, 0.0f, 0.5f, 0.5f, 1};
    std::vector<float> back = front;
    // Swaps the first two vertices of four floats each. The triangle covers the same pixels but
    // winds the other way, so culling alone decides whether it appears.
    std::swap_ranges(back.begin(), back.begin() + 4, back.begin() + 4);
    for (const auto& [clip, drawn] : {std::pair{front, true}, std::pair{back, false}}) {
        // The pipeline is built here because clip_space_pipeline turns culling off.
        context->shaders().library().add("test/pass_through.vert", pass_through_vert);
        context->shaders().library().add("test/constant.frag", constant_frag);
        GraphicsPipelineDesc desc;
        desc.label = "culled";
        desc.vertex = {"test/pass_through.vert", ShaderStage::vertex};
        desc.fragment = ShaderSource{"test/constant.frag", ShaderStage::fragment};
        desc.vertex_buffers = {{16, false, {{0, VertexFormat::float32x4, 0}}}};
        desc.cull = VK_CULL_MODE_BACK_BIT;
        desc.color_targets = {{Format::rgba8_unorm}};
        const PipelineId pipeline = context->pipelines().queue(std::move(desc));
        context->pipelines().process();
        const Image target = colour_target(*context);
        // Three vertices of 16 bytes.
        const Buffer vertices = context->create_buffer({"vertices", 48, BufferUsage::vertex});
        context->write_buffer(vertices, 0, bytes_of(clip));
        Frame frame = context->begin_frame();
        frame.add_pass("draw", [&](CommandRecorder& r) {
            r.use(vertices, Access::vertex);
            const ColorAttachment colours[] = {{target.view(), VkClearColorValue{{0, 0, 0, 0}}}};
            r.begin_rendering({colours});
            ASSERT_TRUE(r.bind_pipeline(pipeline));
            r.bind_vertex_buffer(0, vertices);
            r.draw(3);
            r.end_rendering();
        });
        context->submit(frame);
        const Outcome<ImageData> read = context->read_image(target);
        ASSERT_TRUE(read.ok());
        // The triangle spans rows 16 to 48. Row 20, column 32 lies just below the apex, so it is
        // covered when the front face is drawn and empty when the back face is culled.
        const std::vector<bool> mask = covered(read.value());
        // The apex (y up) lands in the upper half of the image rows.
        EXPECT_EQ(mask[20 * size + 32], drawn);
        // Row 60 is below the base at row 48 and stays background in both cases.
        EXPECT_FALSE(mask[60 * size + 32]);
    }
}

}  // namespace
}  // namespace render_platform::gpu

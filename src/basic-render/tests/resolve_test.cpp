/*
 * Checks the step that turns a camera's product image (ids, depth or colour) into what its view
 * target shows. The first test records the resolve pass directly on small images through
 * resolve_ids and compares linear colours. The others run whole app updates and read the view
 * targets, or the list of cameras that the render step drew. Since 8-bit targets hold sRGB values,
 * the helpers decode them to linear before comparing with computed numbers.
 */
#include "batch_fixture.hpp"

#include <render_platform/render/target_reads.hpp>

#include <Eigen/Core>

#include <algorithm>
#include <vector>

namespace basic_render {
namespace {

using overrides::CameraRenderMode;
using resolve::PostResolvePassPipeline;
using resolve::ResolveKind;
using testing::BatchTest;

// Inverts the sRGB transfer curve, which is a straight line near black and a power curve above.
// Byte 10 (0.0392) takes the line and gives about 0.0030; byte 51 (0.2) takes the curve and gives
// about 0.033.
float srgb_decode(std::uint8_t byte) {
    const float c = static_cast<float>(byte) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Splits a 16-bit float into 1 sign, 5 exponent and 10 mantissa bits. Exponent 0 means a subnormal
// without the hidden bit 1024; otherwise that bit is added back. For 0x3C00 the exponent is 15 and
// the mantissa 0, so the value is 1024 * 2^-10 = 1. Inputs are expected to be finite, as exponent
// 31 takes the ordinary branch.
float half_to_float(std::uint16_t h) {
    const std::uint32_t sign = (h >> 15) & 1, exponent = (h >> 10) & 31, mantissa = h & 1023;
    const float value = exponent == 0 ? std::ldexp(static_cast<float>(mantissa), -24)
                                      : std::ldexp(static_cast<float>(mantissa | 1024), static_cast<int>(exponent) - 25);
    return sign ? -value : value;
}

// Ids through the resolve into an 8-bit sRGB and a 16-bit float target,
// read back as linear RGBA.
std::vector<Eigen::Vector4f> resolve_ids(gpu::GpuContext& context, ResolveKind kind, const std::vector<std::uint32_t>& ids, gpu::Format format) {
    PostResolvePassPipeline pipeline(context);
    pipeline.prepare(format);
    gpu::ImageDesc product_desc;
    product_desc.label = "ids";
    // One texel per id in a single row, so texel i of the result belongs to ids[i].
    product_desc.width = static_cast<std::uint32_t>(ids.size());
    product_desc.format = gpu::Format::r32_uint;
    product_desc.usage = gpu::ImageUsage::sampled | gpu::ImageUsage::copy_dst;
    const gpu::Image product = context.create_image(product_desc);
    context.write_image(product, 0, std::as_bytes(std::span(ids)));
    // Copying the description keeps the target the same extent as the ids; label, format and usage
    // are then replaced, because this image is drawn to and read back instead of written and
    // sampled.
    gpu::ImageDesc target_desc = product_desc;
    target_desc.label = "view_target";
    target_desc.format = format;
    target_desc.usage = gpu::ImageUsage::color_attachment | gpu::ImageUsage::copy_src;
    const gpu::Image target = context.create_image(target_desc);
    gpu::Frame frame = context.begin_frame();
    // Starts false so that the check after the submit fails both when the pass callback never runs
    // and when record reports failure.
    bool recorded = false;
    frame.add_pass("resolve", [&](gpu::CommandRecorder& commands) { recorded = pipeline.record(commands, kind, product, target); });
    context.submit(frame);
    context.poll(true);
    EXPECT_TRUE(recorded);
    const auto data = context.read_image(target);
    std::vector<Eigen::Vector4f> colors;
    // A failed read returns an empty list, which the caller's size assertion turns into a test
    // failure.
    if (!data.ok()) return colors;
    const std::byte* bytes = data.value().bytes.data();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Eigen::Vector4f c;
        for (int k = 0; k < 4; ++k) {
            if (format == gpu::Format::rgba16_float) {
                std::uint16_t h = 0;
                // Each texel holds four 2-byte channels, so channel k of texel i starts at byte (i
                // * 4 + k) * 2. The copy avoids reading a 16-bit value through a byte pointer.
                std::memcpy(&h, bytes + (i * 4 + k) * 2, 2);
                c[k] = half_to_float(h);
            } else {
                const auto byte = static_cast<std::uint8_t>(bytes[i * 4 + k]);
                // Alpha is stored linearly even in an sRGB format, so only the three colour
                // channels are decoded.
                c[k] = k == 3 ? byte / 255.0f : srgb_decode(byte);
            }
        }
        colors.push_back(c);
    }
    return colors;
}

// Plain segmentation writes id / 255 to red: 51 gives 0.2 and 255 gives 1. Id 300 gives about
// 1.176, which the float target keeps and the 8-bit one clamps to 1. The 8-bit cases have wider
// tolerances, since one byte step near a linear 0.75 is already more than 0.007.
TEST_F(BatchTest, SegmentationIdsResolveToTheirColoursOrToRedScaledBy255) {
    struct Case {
        ResolveKind kind;
        gpu::Format format;
        std::vector<std::uint32_t> ids;
        std::vector<Eigen::Vector4f> expected;
        float tolerance;
    };
    const Case cases[] = {
        {ResolveKind::segmentation_colorful, gpu::Format::rgba8_srgb, {0, 1, 2, 3},
         {{0, 0, 0, 1}, {0.750f, 0.6630f, 0.3240f, 1}, {0.250f, 0.2185f, 0.4840f, 1}, {0.650f, 0.4852f, 0.6440f, 1}}, 0.006f},
        {ResolveKind::segmentation_colorful, gpu::Format::rgba16_float, {0, 1, 2, 3},
         {{0, 0, 0, 1}, {0.750f, 0.6630f, 0.3240f, 1}, {0.250f, 0.2185f, 0.4840f, 1}, {0.650f, 0.4852f, 0.6440f, 1}}, 0.001f},
        {ResolveKind::segmentation, gpu::Format::rgba8_srgb, {51, 255, 300}, {{0.2f, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}}, 0.003f},
        {ResolveKind::segmentation, gpu::Format::rgba16_float, {51, 255, 300}, {{0.2f, 0, 0, 1}, {1, 0, 0, 1}, {300.0f / 255.0f, 0, 0, 1}}, 0.001f},
    };
    for (const Case& c : cases) {
        const std::vector<Eigen::Vector4f> got = resolve_ids(*context, c.kind, c.ids, c.format);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // The tolerance is absolute and applies to the worst channel, so an error in a dark
            // channel isn't hidden by bright ones.
            EXPECT_TRUE(got[i].isApprox(c.expected[i], 0.0f) || (got[i] - c.expected[i]).cwiseAbs().maxCoeff() <= c.tolerance)
                << "id " << c.ids[i] << " got " << got[i].transpose() << " expected " << c.expected[i].transpose();
        }
    }
    // 11 is 1011 in base 2; mirrored behind the point it becomes 0.1101, which is 1/2 + 1/4 + 1/16
    // = 0.8125.
    EXPECT_FLOAT_EQ(resolve::halton(11, 2), 0.8125f);
}

// Depth mode resolves the stored device depth (near / distance) into red; a
// batch camera in colour mode gets its colour image copied; a camera that is
// not batched in colour mode is left to the render step.
TEST_F(BatchTest, DepthAndBatchedColourResolveIntoTheViewTarget) {
    constexpr std::uint32_t size = 32;
    const float distance = 2.0f;
    app::Transform wall;
    wall.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitZ());
    spawn_mesh(mesh(rr::Mesh::plane(50.0f)), wall);
    spawn_batched_mesh(mesh(rr::Mesh::plane(50.0f)), {wall}, std::nullopt, material(Eigen::Vector4f(0.2f, 0.6f, 0.9f, 1.0f)));
    world().spawn(rr::DirectionalLight{}, app::Transform());
    Products depth, batch, plain;
    spawn_camera(CameraRenderMode::Depth, size, size, app::Transform::from_xyz(0.0f, 0.0f, distance), depth);
    spawn_batch_camera(CameraRenderMode::Rgb, size, size, 1, 1, {testing::view_from_world(app::Transform::from_xyz(0.0f, 0.0f, distance))}, batch);
    const app::Entity ordinary = spawn_camera(CameraRenderMode::Rgb, size, size, app::Transform::from_xyz(0.0f, 0.0f, distance), plain);
    // Green has no red in it, so a bright red channel in this camera's view target can only come
    // from the wall.
    world().get_mut<rr::Camera>(ordinary)->clear_color = rr::ClearColorCustom{Eigen::Vector4f(0, 1, 0, 1)};
    app.update();

    const std::vector<std::uint8_t> red = read<std::uint8_t>(depth.view_target);
    const float near = rr::PerspectiveProjection{}.near;
    for (std::size_t i = 0; i < std::size_t{size} * size; ++i) {
        // Device depth is 1 at the near plane and falls towards 0 with distance. The view target
        // is sRGB, so the red byte is decoded before it is compared with near / distance.
        ASSERT_NEAR(srgb_decode(red[i * 4]), near / distance, 0.002f) << i;
        ASSERT_EQ(red[i * 4 + 1], 0) << i;
        ASSERT_EQ(red[i * 4 + 3], 255) << i;
    }
    const std::vector<std::uint8_t> product = read<std::uint8_t>(batch.target);
    const std::vector<std::uint8_t> shown = read<std::uint8_t>(batch.view_target);
    ASSERT_EQ(product.size(), shown.size());
    // Blue is the wall's strongest channel. Checking it first keeps the comparison below from
    // passing on two blank images.
    EXPECT_GT(product[2], 100);
    for (std::size_t i = 0; i < product.size(); ++i) ASSERT_NEAR(shown[i], product[i], 1) << i;
    // The ordinary camera's wall is drawn by the render step over its clear colour.
    const std::vector<std::uint8_t> ordinary_target = read<std::uint8_t>(plain.view_target);
    EXPECT_GT(ordinary_target[0], 100);
    const std::vector<std::uint8_t> untouched = read<std::uint8_t>(*plain.target);
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](std::uint8_t b) { return b == 0; }));
}

// A view whose target the resolve rewrites whole is not drawn by the render
// step first; a segmentation view with another resolve key, and a view
// switched back to colour, are.
TEST_F(BatchTest, AResolvedViewIsDrawnOnceAndTheRenderStepDrawsOnlyTheOthers) {
    constexpr std::uint32_t size = 16;
    spawn_mesh(mesh(rr::Mesh::cuboid(1, 1, 1)), app::Transform(), 3);
    Products depth, colorful, plain_ids, unresolved, batch, ordinary;
    const app::Transform eye = app::Transform::from_xyz(0.0f, 0.0f, 3.0f);
    const app::Entity depth_camera = spawn_camera(CameraRenderMode::Depth, size, size, eye, depth);
    const app::Entity colorful_camera = spawn_camera(CameraRenderMode::Segmentation, size, size, eye, colorful);
    // Key 0 and the key the fixture sets are both resolved, so neither of those cameras may appear
    // in the drawn list; key 2, set further down, is the one left to the render step.
    world().get_mut<resolve::ViewResolveKey>(colorful_camera)->value = 0;
    spawn_camera(CameraRenderMode::Segmentation, size, size, eye, plain_ids);
    const app::Entity unresolved_camera = spawn_camera(CameraRenderMode::Segmentation, size, size, eye, unresolved);
    world().get_mut<resolve::ViewResolveKey>(unresolved_camera)->value = 2;
    spawn_batch_camera(CameraRenderMode::Rgb, size, size, 1, 1, {testing::view_from_world(eye)}, batch);
    const app::Entity ordinary_camera = spawn_camera(CameraRenderMode::Rgb, size, size, eye, ordinary);
    app.update();
    // Sorts a copy, as the order of drawing isn't under test. The expected lists are written in
    // spawn order, which matches ascending entity bits here.
    const auto drawn = [&] {
        std::vector<app::Entity> cameras = world().resource<rr::DrawnCameras>().cameras;
        std::sort(cameras.begin(), cameras.end(), [](app::Entity a, app::Entity b) { return a.to_bits() < b.to_bits(); });
        return cameras;
    };
    // Four of the six cameras are absent: depth, both resolved segmentation views and the batch
    // camera.
    EXPECT_EQ(drawn(), (std::vector<app::Entity>{unresolved_camera, ordinary_camera}));
    // The resolved depth still reaches the view target.
    const std::vector<std::uint8_t> shown = read<std::uint8_t>(depth.view_target);
    // The centre pixel, (8 * 16 + 8) * 4 = byte 544, lies on the cube. Its red holds the depth and
    // its green stays 0, as in any depth resolve.
    EXPECT_GT(shown[(size / 2 * size + size / 2) * 4], 0);
    EXPECT_EQ(shown[(size / 2 * size + size / 2) * 4 + 1], 0);

    *world().get_mut<CameraRenderMode>(depth_camera) = CameraRenderMode::Rgb;
    app.update();
    // The list covers the latest frame only; the two cameras drawn in the earlier frame appear
    // once.
    EXPECT_EQ(drawn(), (std::vector<app::Entity>{depth_camera, unresolved_camera, ordinary_camera}));
}

}  // namespace
}  // namespace basic_render

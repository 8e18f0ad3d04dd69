/*
 * Drives whole frames through the render step and checks the results in pixels, read-back bytes
 * and submit counts. The tests spawn meshes and cameras that draw into image targets and then call
 * capture(), which renders a frame and returns the target's contents. Changes made before a
 * capture therefore show in it without a separate app.update(). Box colours are pure red and green
 * under strong ambient light, so that count_colours() can tell the boxes from each other and from
 * the grey background.
 */
#include "test_support/render_fixture.hpp"

#include <render_platform/render/gizmos.hpp>
#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/storage_buffer.hpp>

#include <cstring>

namespace render_platform::render {
namespace {

using testing::pixel;
using testing::RenderTest;
using testing::Rgba;

struct Census {
    std::size_t red = 0, green = 0;
};

// A pixel counts only if one channel is bright and the other dark. Grey and black pixels fall in
// neither group, because their red and green are equal.
Census count_colours(const Image& image) {
    Census census;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const Rgba p = pixel(image, x, y);
            if (p[0] > 100 && p[1] < 30) ++census.red;
            if (p[1] > 100 && p[0] < 30) ++census.green;
        }
    }
    return census;
}

class RenderStepTest : public RenderTest {
protected:
    // The base set-up comes first, since the world and its resources are used right after it.
    void SetUp() override {
        RenderTest::SetUp();
        world().resource_mut<AmbientLight>()->brightness = 20000.0f;  // flat, bright colours
        red = material({1.0f, 0.0f, 0.0f, 1.0f});
        green = material({0.0f, 1.0f, 0.0f, 1.0f});
    }
    app::Handle<StandardMaterial> red, green;
};

TEST_F(RenderStepTest, CamerasWithDisjointRenderLayersEachSeeOnlyTheirOwnBox) {
    spawn_mesh(Mesh::cuboid(1, 1, 1), red, app::Transform::from_xyz(-1.0f, 0, 0), app::RenderLayers::layer(1));
    spawn_mesh(Mesh::cuboid(1, 1, 1), green, app::Transform::from_xyz(1.0f, 0, 0), app::RenderLayers::layer(2));
    const app::Handle<Image> first = target(64, 64), second = target(64, 64), both = target(64, 64);
    spawn_camera(first, app::Transform::from_xyz(0, 0, 5), app::RenderLayers::layer(1));
    spawn_camera(second, app::Transform::from_xyz(0, 0, 5), app::RenderLayers::layer(2));
    // This camera is on both layers, so it should see the union of what the other two see.
    spawn_camera(both, app::Transform::from_xyz(0, 0, 5), app::RenderLayers::layer(1).with(2));
    app.update();

    const Census one = count_colours(capture(first));
    EXPECT_GT(one.red, 100u);
    EXPECT_EQ(one.green, 0u);
    const Census two = count_colours(capture(second));
    EXPECT_EQ(two.red, 0u);
    EXPECT_GT(two.green, 100u);
    const Census all = count_colours(capture(both));
    // The counts can be compared exactly: the three cameras share position and target size, and
    // the two boxes do not overlap on screen.
    EXPECT_EQ(all.red, one.red);
    EXPECT_EQ(all.green, two.green);
}

TEST_F(RenderStepTest, InactiveCamerasAndHiddenMeshesDrawNothing) {
    const app::Entity box = spawn_mesh(Mesh::cuboid(1, 1, 1), red, app::Transform());
    const app::Handle<Image> image = target(64, 64);
    Camera inactive;
    inactive.is_active = false;
    const app::Entity camera = spawn_camera(image, app::Transform::from_xyz(0, 0, 5), app::RenderLayers(), inactive);
    const Image untouched = capture(image);
    // Not even the clear colour is written for an inactive camera, so all 16384 bytes are still
    // zero.
    EXPECT_EQ(untouched.data, std::vector<std::uint8_t>(64 * 64 * 4, 0));

    world().get_mut<Camera>(camera)->is_active = true;
    EXPECT_GT(count_colours(capture(image)).red, 100u);

    world().insert(box, app::Visibility::Hidden);
    EXPECT_EQ(count_colours(capture(image)).red, 0u);
}

TEST_F(RenderStepTest, CamerasSharingATargetDrawInCameraOrder) {
    spawn_mesh(Mesh::cuboid(1, 1, 1), red, app::Transform());
    const app::Handle<Image> image = target(64, 64);
    // Spawned first, drawn last: it clears the whole target to green.
    Camera last;
    last.order = 1;
    last.clear_color = ClearColorCustom{{0.0f, 1.0f, 0.0f, 1.0f}};
    // The viewport confines this camera, clear included, to columns 0 to 31. Column 31 therefore
    // turns green while column 33 keeps the box drawn by the first camera.
    last.viewport = Viewport{{0, 0}, {32, 64}};
    // No mesh is on layer 9, so this camera adds nothing but its clear colour.
    spawn_camera(image, app::Transform::from_xyz(0, 0, 5), app::RenderLayers::layer(9), last);
    Camera first;
    first.order = -1;
    spawn_camera(image, app::Transform::from_xyz(0, 0, 5), app::RenderLayers(), first);
    const Image shot = capture(image);
    // The left half is the later camera's green; the right half keeps the box.
    EXPECT_EQ(pixel(shot, 31, 32), (Rgba{0, 255, 0, 255}));
    EXPECT_GT(pixel(shot, 33, 32)[0], 100);
    EXPECT_EQ(pixel(shot, 63, 0)[1], pixel(shot, 63, 0)[0]);  // the first camera's grey clear colour
}

TEST_F(RenderStepTest, ScreenshotObserverGetsTheBytesOfReadImage) {
    spawn_mesh(Mesh::uv_sphere(1.0f, 16, 8), red, app::Transform());
    for (const TextureFormat format : {TextureFormat::rgba8_unorm_srgb, TextureFormat::rgba8_unorm}) {
        const app::Handle<Image> image = target(80, 48, format);
        const app::Entity camera = spawn_camera(image, app::Transform::from_xyz(0, 0, 4));
        const Image shot = capture(image);
        // Fetches the GPU image behind the asset, so that the bytes can be read directly and
        // compared with what the screenshot delivered.
        const gpu::Image* gpu_image = world().resource_mut<RenderAssets>().bypass_change_detection().image(assets<Image>(), image.id());
        ASSERT_NE(gpu_image, nullptr);
        const gpu::Outcome<gpu::ImageData> read = context->read_image(*gpu_image);
        ASSERT_TRUE(read.ok()) << read.error().what();
        // The sizes have to match before the memcmp, which would otherwise run past the end of the
        // shorter buffer.
        ASSERT_EQ(read.value().bytes.size(), shot.data.size());
        EXPECT_EQ(std::memcmp(read.value().bytes.data(), shot.data.data(), shot.data.size()), 0);
        EXPECT_EQ(shot.width, 80u);
        EXPECT_EQ(shot.height, 48u);
        EXPECT_EQ(shot.format, format);
        // Both formats hold sRGB-encoded colour: the clear colour's byte is the same.
        EXPECT_NEAR(pixel(shot, 0, 0)[0], testing::srgb_byte(ClearColor{}.color.x()), 1);
        // The next format starts without this camera, so just one target is drawn in each round.
        world().despawn(camera);
    }
}

TEST_F(RenderStepTest, ModifiedImagesAndStorageBuffersAreUploadedAgain) {
    // The buffer later shrinks from eight bytes to four, so the second read also shows that its
    // size follows the new data.
    const app::Handle<ShaderStorageBuffer> buffer = assets<ShaderStorageBuffer>().add(ShaderStorageBuffer{{1, 2, 3, 4, 5, 6, 7, 8}});
    std::vector<std::vector<std::uint8_t>> read;
    const app::Entity reader = world().spawn(Readback::buffer(buffer));
    // The observer is tied to the reader entity and stores each result through a reference to the
    // local vector.
    world().add_observer(app::observer("test::readback", [&read](app::Trigger<ReadbackComplete> done) { read.push_back(done.event().data); }),
                         {reader});
    app.update();
    assets<ShaderStorageBuffer>().get_mut(buffer)->data = {9, 9, 9, 9};
    app.update();
    EXPECT_EQ(read, (std::vector<std::vector<std::uint8_t>>{{1, 2, 3, 4, 5, 6, 7, 8}, {9, 9, 9, 9}}));
    // Without the component no further result may arrive, so the count stays at two after another
    // update.
    world().remove<Readback>(reader);
    app.update();
    EXPECT_EQ(read.size(), 2u);

    const app::Handle<Image> image = assets<Image>().add(Image::from_pixels(1, 1, TextureFormat::rgba8_unorm, {10, 20, 30, 40}));
    EXPECT_EQ(capture(image).data, (std::vector<std::uint8_t>{10, 20, 30, 40}));
    // The asset is changed in place and keeps its handle; the next capture has to show the new
    // bytes and not the earlier upload.
    assets<Image>().get_mut(image)->data = {50, 60, 70, 80};
    EXPECT_EQ(capture(image).data, (std::vector<std::uint8_t>{50, 60, 70, 80}));
}

TEST_F(RenderStepTest, OnlyFramesWithSomethingToDrawCopyOrUploadSubmit) {
    // Measures the submits of one update as the growth of the context's submitted value. Submits
    // made between two calls are not counted.
    const auto submits_on_update = [&] {
        const std::uint64_t before = context->submitted_value();
        app.update();
        return context->submitted_value() - before;
    };
    // The result is dropped, so that work left from start-up does not count against the idle frame
    // below.
    submits_on_update();
    EXPECT_EQ(submits_on_update(), 0u);
    spawn_mesh(Mesh::cuboid(1, 1, 1), red, app::Transform());
    world().resource_mut<Gizmos>()->line(Eigen::Vector3f::Zero(), Eigen::Vector3f::UnitX(), {1, 1, 1, 1});
    EXPECT_EQ(submits_on_update(), 0u) << "a mesh and gizmos seen by no camera";

    const app::Handle<Image> texture = assets<Image>().add(Image::from_pixels(1, 1, TextureFormat::rgba8_unorm, {10, 20, 30, 40}));
    // Asking for the GPU image outside a frame queues its upload at once. The next update has to
    // send it, although nothing is drawn.
    ASSERT_NE(world().resource_mut<RenderAssets>().bypass_change_detection().image(assets<Image>(), texture.id()), nullptr);
    EXPECT_EQ(submits_on_update(), 1u) << "an upload queued between frames";
    EXPECT_EQ(submits_on_update(), 0u);

    const app::Handle<Image> image = target(32, 32);
    Camera inactive;
    inactive.is_active = false;
    const app::Entity camera = spawn_camera(image, app::Transform::from_xyz(0, 0, 5), app::RenderLayers(), inactive);
    // Lets the new target settle first, so the next count shows the inactive camera alone.
    submits_on_update();
    EXPECT_EQ(submits_on_update(), 0u) << "an inactive camera";
    world().get_mut<Camera>(camera)->is_active = true;
    EXPECT_EQ(submits_on_update(), 1u);
    // An unchanged scene is still drawn again each frame while its camera is active.
    EXPECT_EQ(submits_on_update(), 1u);
    EXPECT_GT(count_colours(capture(image)).red, 30u);

    world().despawn(camera);
    EXPECT_EQ(submits_on_update(), 0u);
    const app::Entity shot = world().spawn(Screenshot::image(image));
    EXPECT_EQ(submits_on_update(), 1u) << "a screenshot without a camera";
    // A served request removes its own entity within the same update.
    EXPECT_FALSE(world().is_alive(shot));
    const app::Handle<ShaderStorageBuffer> buffer = assets<ShaderStorageBuffer>().add(ShaderStorageBuffer{{1, 2, 3, 4}});
    const app::Entity reader = world().spawn(Readback::buffer(buffer));
    // The new buffer needs both an upload and a copy back, and the two share one submit.
    EXPECT_EQ(submits_on_update(), 1u);
    EXPECT_EQ(submits_on_update(), 1u) << "a read-back each frame";
    world().despawn(reader);
    EXPECT_EQ(submits_on_update(), 0u);
}

TEST_F(RenderStepTest, GizmoLinesAndPointsAreDrawnForOneFrame) {
    const app::Handle<Image> image = target(64, 64);
    Camera camera;
    camera.clear_color = ClearColorCustom{{0, 0, 0, 1}};
    spawn_camera(image, app::Transform::from_xyz(0, 0, 5), app::RenderLayers(), camera);
    auto& gizmos = world().resource_mut<Gizmos>().bypass_change_detection();
    // A horizontal red segment 5 pixels wide through the centre, a green disc above it.
    gizmos.line({-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1, 0, 0, 1}, 5.0f);
    gizmos.point({0.0f, 1.0f, 0.0f}, {0, 1, 0, 1}, 9.0f);
    const Image shot = capture(image);
    // Half height of the view at distance 5: 5 tan(pi/8); one unit is 32 / that pixels.
    const float pixels_per_unit = 32.0f / (5.0f * std::tan(0.3926991f));
    // One unit is 32 / 2.071 = 15.45 pixels, so the point at y = 1 lands at 32 - 15.45 = 16.55,
    // which rounds to row 17.
    const auto disc_y = static_cast<std::uint32_t>(std::lround(32.0f - pixels_per_unit));
    EXPECT_EQ(pixel(shot, 32, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(shot, 32, 33), (Rgba{255, 0, 0, 255}));
    // The segment reaches from y = 29.5 to 34.5. Row 33 has its centre at 33.5, inside; row 36 has
    // it at 36.5, outside.
    EXPECT_EQ(pixel(shot, 32, 36), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(shot, 32, disc_y), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixel(shot, 32 + 3, disc_y + 3), (Rgba{0, 0, 0, 255}));  // outside the disc, inside its square
    // The frame that drew the gizmos also emptied the list, so the capture that follows shows no
    // red.
    EXPECT_TRUE(world().resource<Gizmos>().lines().empty());
    EXPECT_EQ(count_colours(capture(image)).red, 0u);
}

TEST_F(RenderStepTest, GizmoGroupsDrawTheirLinesSolidDottedOrDashed) {
    const app::Handle<Image> image = target(64, 64);
    Camera camera;
    camera.clear_color = ClearColorCustom{{0, 0, 0, 1}};
    spawn_camera(image, app::Transform::from_xyz(0, 0, 5), app::RenderLayers(), camera);
    struct Case {
        GizmoLineStyle style;
        float lit;  // share of the row drawn
    };
    // Of the 64 pixels in the row, 64, 32 and about 42.7 should be lit. The margin of 3 allows for
    // a pattern that the view's edges cut short.
    const Case cases[] = {{GizmoLineStyle::solid, 1.0f}, {GizmoLineStyle::dotted, 0.5f}, {GizmoLineStyle::dashed, 4.0f / 6.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        auto& gizmos = world().resource_mut<Gizmos>().bypass_change_detection();
        // Width and style belong to the named group, so they are set there and the line itself
        // carries only its ends and colour.
        gizmos.config("styled") = GizmoGroupConfig{2.0f, c.style};
        // Across the whole view, two pixels wide on rows 31 and 32.
        gizmos.group("styled").line({-10.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {1, 0, 0, 1});
        const Image shot = capture(image);
        std::uint32_t red = 0;
        // Only pure red counts, so a pixel blended at the edge of a dot or dash is left out.
        for (std::uint32_t x = 0; x < 64; ++x) red += pixel(shot, x, 32) == Rgba{255, 0, 0, 255} ? 1 : 0;
        EXPECT_NEAR(static_cast<float>(red), 64.0f * c.lit, 3.0f);
    }
}

TEST_F(RenderStepTest, HalfFloatTargetsHoldLinearColour) {
    // Decodes a half float: one sign bit, five exponent bits and ten mantissa bits. A normal value
    // is (1024 + mantissa) * 2^(exponent - 25), so exponent 13 with mantissa 0 gives 1024 / 4096 =
    // 0.25. With exponent 0 there is no implied leading bit.
    const auto half_to_float = [](std::uint16_t h) {
        const int exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
        const float value = exponent == 0 ? std::ldexp(static_cast<float>(mantissa), -24)
                                          : std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
        return (h & 0x8000) != 0 ? -value : value;
    };
    const app::Handle<Image> image = target(16, 16, TextureFormat::rgba16_float);
    Camera camera;
    camera.clear_color = ClearColorCustom{{0.25f, 0.5f, 2.0f, 1.0f}};
    spawn_camera(image, app::Transform::from_xyz(0, 0, 5), app::RenderLayers(), camera);
    const Image shot = capture(image);
    ASSERT_EQ(shot.format, TextureFormat::rgba16_float);
    // Four channels of two bytes make 8 bytes a texel, which the memcpy below relies on.
    ASSERT_EQ(shot.data.size(), 16u * 16u * 8u);
    std::uint16_t texel[4];
    std::memcpy(texel, shot.data.data(), sizeof(texel));
    // These values are powers of two, which a half float holds exactly, so no tolerance is needed.
    EXPECT_EQ(half_to_float(texel[0]), 0.25f);
    EXPECT_EQ(half_to_float(texel[1]), 0.5f);
    EXPECT_EQ(half_to_float(texel[2]), 2.0f);  // not clamped, not encoded
    EXPECT_EQ(half_to_float(texel[3]), 1.0f);
}

}  // namespace
}  // namespace render_platform::render

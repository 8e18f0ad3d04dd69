/*
 * Renders small point clouds into off-screen images and judges the result by counting or sampling
 * pixels. The fixture installs the plugin and the shared quad mesh; a test then spawns clouds,
 * adds a camera with a black background and captures its image. Because the background is black, a
 * non-black pixel in a scene holding only clouds belongs to a drawn point.
 */
#include <point_render/plugin.hpp>
#include <point_render/point_cloud.hpp>

#include "test_support/render_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace point_render {
namespace {

namespace rr = render_platform::render;
namespace app = render_platform::app;
using point_cloud::PointCloud;
using point_cloud::PointCloudPoint;
using rr::testing::pixel;

class PointCloudRenderTest : public rr::testing::RenderTest {
protected:
    void SetUp() override {
        // The base set-up must run first, since the app and the asset store used next come from
        // the base fixture.
        RenderTest::SetUp();
        app.add_plugins(PointCloudRenderPlugin());
        quad = assets<rr::Mesh>().add(point_cloud::point_cloud_quad_mesh());
    }
    // With with_mesh false the entity has a cloud and a transform but no quad, the case that must
    // stay undrawn.
    app::Entity spawn_cloud(PointCloud cloud, bool with_mesh = true) {
        const app::Entity entity = world().spawn(std::move(cloud), app::Transform());
        if (with_mesh) world().insert(entity, rr::Mesh3d{quad});
        return entity;
    }
    app::Handle<rr::Image> black_view(float distance) {
        const app::Handle<rr::Image> image = target(128, 128);
        rr::Camera camera;
        camera.clear_color = rr::ClearColorCustom{{0.0f, 0.0f, 0.0f, 1.0f}};
        spawn_camera(image, app::Transform::from_xyz(0, 0, distance), app::RenderLayers(), camera);
        return image;
    }
    // Counts pixels with a non-zero red, green or blue value; alpha is ignored, so an opaque black
    // background counts as unlit.
    static std::size_t lit(const rr::Image& image) {
        std::size_t count = 0;
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::uint32_t x = 0; x < image.width; ++x) {
                const auto p = pixel(image, x, y);
                if (p[0] > 0 || p[1] > 0 || p[2] > 0) ++count;
            }
        }
        return count;
    }
    static PointCloud one_point(float diameter, std::array<float, 4> color = {1, 1, 1, 1}) {
        // The fourth position component is the diameter in pixels, and the trailing 1 is the
        // starting version that tests raise to publish a change.
        return PointCloud{{PointCloudPoint{{0, 0, 0, diameter}, color}}, 1};
    }
    app::Handle<rr::Mesh> quad;
};

// The pixel centres within 3 pixels of a pixel corner, where a centred
// point lands in an even-sized target: 8 per quadrant.
constexpr std::size_t kSixPixelDisc = 32;

TEST_F(PointCloudRenderTest, ADiscKeepsItsPixelDiameterAtAnyDistance) {
    spawn_cloud(one_point(6.0f));
    for (const float distance : {1.0f, 10.0f}) {
        SCOPED_TRACE(distance);
        const app::Handle<rr::Image> image = black_view(distance);
        // In one quadrant the centres lie at 0.5, 1.5 and 2.5 on each axis. Of the 9 pairs only
        // (2.5, 2.5) falls outside, as 12.5 > 9, which leaves 8, and 4 × 8 = 32.
        EXPECT_EQ(lit(capture(image)), kSixPixelDisc);
    }
}

TEST_F(PointCloudRenderTest, TheCoreIsBrighterThanTheBodyOfTheDisc) {
    spawn_cloud(one_point(64.0f, {0.5f, 0.25f, 0.125f, 1.0f}));
    const rr::Image shot = capture(black_view(5.0f));
    const auto centre = pixel(shot, 64, 64);
    // 20 pixels out of a 32-pixel radius: r² ≈ 0.39, past the core, inside the rim.
    const auto body = pixel(shot, 84, 64);
    const std::array<float, 3> color{0.5f, 0.25f, 0.125f};
    for (int c = 0; c < 3; ++c) {
        // For the first channel the core expects 0.5 × 1.1 = 0.55 and the body 0.5 × 0.82 = 0.41
        // before sRGB encoding; one byte step of difference is tolerated.
        EXPECT_LE(std::abs(centre[c] - rr::testing::srgb_byte(color[c] * 1.1f)), 1) << c;
        EXPECT_LE(std::abs(body[c] - rr::testing::srgb_byte(color[c] * 0.82f)), 1) << c;
    }
    EXPECT_EQ(pixel(shot, 64 + 33, 64)[0], 0);  // outside the disc
}

TEST_F(PointCloudRenderTest, OnlyVersionChangesReachTheScreen) {
    const app::Entity cloud = spawn_cloud(one_point(6.0f));
    const app::Handle<rr::Image> image = black_view(2.0f);
    EXPECT_EQ(lit(capture(image)), kSixPixelDisc);
    world().get_mut<PointCloud>(cloud)->points[0].position_size[3] = 12.0f;
    // The diameter has doubled but the version is still 1, so the picture must not change yet.
    EXPECT_EQ(lit(capture(image)), kSixPixelDisc);
    world().get_mut<PointCloud>(cloud)->version = 2;
    // Doubling the diameter gives about four times the area, roughly π × 6² ≈ 113 pixels, which
    // clears the bound of 3 × 32 = 96.
    EXPECT_GT(lit(capture(image)), 3 * kSixPixelDisc);
    world().get_mut<PointCloud>(cloud)->points.clear();
    world().get_mut<PointCloud>(cloud)->version = 3;
    EXPECT_EQ(lit(capture(image)), 0u);
}

TEST_F(PointCloudRenderTest, CloudsWithoutTheQuadOrOnOtherLayersAreNotDrawn) {
    spawn_cloud(one_point(6.0f), false);
    const app::Handle<rr::Image> image = black_view(2.0f);
    EXPECT_EQ(lit(capture(image)), 0u);
    const app::Entity layered = spawn_cloud(one_point(6.0f));
    world().insert(layered, app::RenderLayers::layer(3));
    EXPECT_EQ(lit(capture(image)), 0u);
    // Layer 0 is one the camera's default layers see, so moving the same entity there makes it
    // appear.
    world().insert(layered, app::RenderLayers::layer(0));
    EXPECT_EQ(lit(capture(image)), kSixPixelDisc);
}

TEST_F(PointCloudRenderTest, APointOnASurfaceIsDrawnOverIt) {
    world().resource_mut<rr::AmbientLight>()->brightness = 20000.0f;
    // The box's front face lies at z = 0, through the point.
    spawn_mesh(rr::Mesh::cuboid(1, 1, 1), material({1.0f, 0.0f, 0.0f, 1.0f}), app::Transform::from_xyz(0, 0, -0.5f));
    spawn_cloud(one_point(6.0f, {0.0f, 1.0f, 0.0f, 1.0f}));
    const rr::Image shot = capture(black_view(3.0f));
    std::size_t green = 0;
    for (std::uint32_t y = 0; y < shot.height; ++y) {
        for (std::uint32_t x = 0; x < shot.width; ++x) {
            const auto p = pixel(shot, x, y);
            // Requiring green to exceed red keeps the lit red box out of the count.
            if (p[1] > 100 && p[1] > p[0]) ++green;
        }
    }
    // Point and face share the same depth, so a surface that won the tie would push this count
    // towards zero.
    EXPECT_GE(green, 20u);
    EXPECT_LE(green, kSixPixelDisc);
}

}  // namespace
}  // namespace point_render

// Spawned visuals drawn by their own scene cameras: silhouettes against the
// projection they come from.

#include "render_assets_fixture.hpp"

#include <zirivirid/visual/visual.hpp>

#include <rararerud/plugins/camera.hpp>
#include <render_platform/app/default_plugins.hpp>
#include <render_toolkit/visual/visual_config.hpp>
#include <test_support/render_fixture.hpp>
#include <test_support/world_scene.hpp>

#include <cmath>
#include <numbers>

namespace zirivirid::visual {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace tsd = tarquen_scene_descriptor;
using rr::testing::pixel;
using rr::testing::Rgba;
using tsd::multibody::geom::ShapeType;

constexpr std::uint32_t kSize = 128;
// Has to match the clear colour set in SetUp, because silhouette_of compares exactly: (0, 0, 1, 1)
// reads back as 0, 0, 255, 255.
const Rgba kBackground{0, 0, 255, 255};

/// Pixel bounds and count of everything not background.
struct Silhouette {
    std::size_t pixels = 0;
    // The minima start past the last coordinate and the maxima at the first, so the first drawn
    // pixel sets all four. With nothing drawn they stay crossed, so width and height have a
    // meaning only when pixels is not zero.
    std::uint32_t min_x = kSize, max_x = 0, min_y = kSize, max_y = 0;
    std::uint32_t width() const { return max_x - min_x + 1; }
    std::uint32_t height() const { return max_y - min_y + 1; }
};

Silhouette silhouette_of(const rr::Image& image) {
    Silhouette s;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            if (pixel(image, x, y) == kBackground) continue;
            ++s.pixels;
            s.min_x = std::min(s.min_x, x);
            s.max_x = std::max(s.max_x, x);
            s.min_y = std::min(s.min_y, y);
            s.max_y = std::max(s.max_y, y);
        }
    }
    return s;
}

class VisualRenderTest : public rr::testing::RenderTest {
protected:
    void SetUp() override {
        app.add_plugins(app::AssetPlugin());
        RenderTest::SetUp();
        world().insert_resource(rr::ClearColor{Eigen::Vector4f(0, 0, 1, 1)});
        // draw passes this resource to the spawning code, so it has to be in the world before the
        // first draw.
        world().insert_resource(render_toolkit::visual::VisualConfig{});
    }

    /// One world of a scene holding `geometry` on the world, seen by one
    /// offscreen camera (perspective of `fovy` or orthographic) at `pose`;
    /// returns what the camera drew.
    rr::Image draw(tsd::multibody::geom::Geometry geometry, bool orthographic, float fovy, const app::Transform& pose) {
        tsd::World scene = rararerud_hl::testing::world_of({});
        scene.hierarchy.geoms.push_back(std::move(geometry));
        tsd::visual::Camera camera;
        camera.orthographic = orthographic;
        camera.fovy = fovy;
        camera.znear = 0.05f;
        scene.hierarchy.cameras.push_back(camera);
        auto model = io::render::testing::compile(std::move(scene));
        // The target is set on the model before spawning, because the spawned camera takes it
        // over; std::get below throws if the camera has another kind of target.
        rararerud::plugins::camera::cameras_mut(model)->cameras.at(0).render_target =
            rararerud::plugins::camera::ImageTarget{kSize, kSize};

        const auto assets = io::render::create_render_assets(model, world().resource<app::AssetServer>(), false,
                                                             app::AssetPath{}, 1);
        app::Commands commands = world().commands();
        VisualSystemParams params{commands,
                                  world().resource_mut<render_toolkit::visual::VisualConfig>().bypass_change_detection()};
        InstanceVisualParams instance;
        instance.scene_entity = world().spawn(app::Transform{}, app::Visibility::Inherited);
        spawn_instance_visuals(model, assets, {}, assets_of_images(), params, {}, instance);
        world().flush();
        // The camera entity can be looked up only after the flush has run the queued commands. Its
        // transform is then replaced by pose, so the descriptor camera's own placement does not
        // affect the picture.
        const app::Entity seen = world().get<scene::SceneVisualization>(instance.scene_entity)->cameras.at(0);
        *world().get_mut<app::Transform>(seen) = pose;
        // The image handle is copied out first, and the scene is despawned only after the capture.
        // Removing it keeps this geometry and camera out of the next draw in the same test.
        const auto target = std::get<rr::ImageTarget>(world().get<rr::Camera>(seen)->target).image;
        app.update();
        rr::Image drawn = capture(target);
        world().despawn(instance.scene_entity);
        return drawn;
    }

    app::Assets<rr::Image>& assets_of_images() { return assets<rr::Image>(); }
};

TEST_F(VisualRenderTest, APerspectiveCameraSeesABoxFaceAtItsProjectedArea) {
    // A unit cube seen face on from 3 along +x: its near face spans
    // f / 2.5 pixels, f the focal length in pixels.
    const float fovy = 60.0f;
    const auto image = draw(rararerud_hl::testing::geom(ShapeType::Box, {0.5f, 0.5f, 0.5f}), false, fovy,
                            rr::testing::looking({3, 0, 0}, {-1, 0, 0}));
    // fovy is the full angle in degrees, so dividing by 360 gives half of it in radians. 64 /
    // tan(30 degrees) is about 110.9 pixels, the side 110.9 / 2.5 = 44.3 and the area about 1966,
    // with a tolerance of 39 pixels.
    const float focal = (kSize / 2.0f) / std::tan(fovy * std::numbers::pi_v<float> / 360.0f);
    const float side = focal / 2.5f;
    const Silhouette s = silhouette_of(image);
    EXPECT_NEAR(static_cast<float>(s.pixels), side * side, 0.02f * side * side);
}

// Box sizes are half extents, so the view along x shows 2 * 15 by 2 * 10. The capsule has radius 8
// and half length 20: 16 wide and 2 * (20 + 8) = 56 high. The camera's distance of 100 does not
// enter the expected sizes.
TEST_F(VisualRenderTest, OrthographicCamerasDrawOneWorldUnitPerPixel) {
    struct Case {
        const char* what;
        tsd::multibody::geom::Geometry geometry;
        float width, height;
    };
    // The capsule's axis is the scene's z: upright in a view with z up.
    const Case cases[] = {
        {"box", rararerud_hl::testing::geom(ShapeType::Box, {20, 15, 10}), 30, 20},
        {"capsule", rararerud_hl::testing::geom(ShapeType::Capsule, {8, 20, 0}), 16, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::Transform side_on = app::Transform::from_translation({100, 0, 0});
        // Looking along -x with +z up: view x is the scene's +y.
        Eigen::Matrix3f axes;
        // The columns are the camera's right, up and backward axes. Y x Z = X keeps them
        // right-handed, as a rotation must be.
        axes.col(0) = Eigen::Vector3f::UnitY();
        axes.col(1) = Eigen::Vector3f::UnitZ();
        axes.col(2) = Eigen::Vector3f::UnitX();
        side_on.rotation = Eigen::Quaternionf(axes);
        const Silhouette s = silhouette_of(draw(c.geometry, true, 45.0f, side_on));
        EXPECT_NEAR(static_cast<float>(s.width()), c.width, 1.0f);
        EXPECT_NEAR(static_cast<float>(s.height()), c.height, 1.0f);
        // The bounds are inclusive, hence the extra 1: columns 49 to 78 are 30 wide and centred on
        // (49 + 78 + 1) / 2 = 64.
        EXPECT_NEAR((s.min_x + s.max_x + 1) / 2.0f, kSize / 2.0f, 1.0f);
        EXPECT_NEAR((s.min_y + s.max_y + 1) / 2.0f, kSize / 2.0f, 1.0f);
    }
}

}  // namespace
}  // namespace zirivirid::visual

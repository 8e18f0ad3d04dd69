// Spawned scenes drawn by the system camera: the copies sit at their
// offsets, an orbit view centres its look-at point and stays upright.

#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/multibody_plugins.hpp>
#include <zirivirid/world_ext/app_world_helper.hpp>

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/plugins/camera.hpp>
#include <render_toolkit/driver/orbit_camera.hpp>
#include <render_platform/app/time.hpp>
#include <render_platform/render/projection.hpp>
#include <test_support/render_fixture.hpp>
#include <test_support/world_scene.hpp>

#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

namespace zirivirid {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace tsd = tarquen_scene_descriptor;
using rr::testing::pixel;
using rr::testing::Rgba;
using tsd::multibody::geom::ShapeType;

// Side of the square image in pixels, which puts its centre at 64.
constexpr std::uint32_t kSize = 128;
// Equals the clear colour set in SetUp. The two must change together, because any pixel that
// differs from this counts as drawn.
const Rgba kBackground{0, 0, 255, 255};

// With no pixels the coordinates stay 0, which looks like the top left corner, so tests check the
// count first.
struct Centroid {
    double x = 0, y = 0;
    std::size_t pixels = 0;
};

/// The centroid of the drawn pixels whose column lies in [from, to).
Centroid centroid(const rr::Image& image, std::uint32_t from = 0, std::uint32_t to = kSize) {
    Centroid c;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = from; x < to; ++x) {
            if (pixel(image, x, y) == kBackground) continue;
            // Adding 0.5 measures from pixel centres: columns 0 to 127 then average exactly 64,
            // the image centre.
            c.x += x + 0.5;
            c.y += y + 0.5;
            ++c.pixels;
        }
    }
    if (c.pixels > 0) {
        c.x /= static_cast<double>(c.pixels);
        c.y /= static_cast<double>(c.pixels);
    }
    return c;
}

class AppRenderTest : public rr::testing::RenderTest {
protected:
    // All plugins are added before finish. The clear colour is inserted last, so it replaces any
    // value set up earlier.
    void SetUp() override {
        app.add_plugins(app::AssetPlugin(), app::TimePlugin());
        RenderTest::SetUp();
        app.add_plugins(MultibodyPlugins());
        app.finish();
        world().insert_resource(rr::ClearColor{Eigen::Vector4f(0, 0, 1, 1)});
    }

    /// A sphere of radius `radius` at `at`, one scene per offset, the system
    /// camera drawing into an image; returns that image's handle.
    app::Handle<rr::Image> spawn(const Eigen::Vector3f& at, float radius, const std::vector<Eigen::Vector3f>& offsets) {
        return spawn(rararerud_hl::testing::geom(ShapeType::Sphere, {radius, 0, 0}, at), offsets);
    }
    app::Handle<rr::Image> spawn(const tsd::multibody::geom::Geometry& geometry,
                                 const std::vector<Eigen::Vector3f>& offsets = {Eigen::Vector3f::Zero()}) {
        tsd::World scene = rararerud_hl::testing::world_of({});
        scene.hierarchy.geoms.push_back(geometry);
        auto model = rararerud::compiler::compile_tsd(std::move(scene), rararerud::asset::Loader{});
        // Set before the model is moved into the command. The std::get at the end of this function
        // throws unless the camera's target is an image.
        rararerud::plugins::camera::cameras_mut(model)->system_camera.render_target =
            rararerud::plugins::camera::ImageTarget{kSize, kSize};
        io::SceneLoadingSettings settings;
        // Any default instances are dropped, so there are exactly as many scenes as offsets.
        settings.instances.clear();
        for (const Eigen::Vector3f& offset : offsets) settings.instances.push_back({.offset = offset});
        world().commands().queue(command::SpawnSceneFromModel{{}, settings, std::move(model)});
        // The queued command runs here. Without the flush there would be no system camera yet, and
        // the next line would dereference an empty optional.
        world().flush();
        // Kept in the fixture for the tests, which may use it only after a spawn.
        system = *world_ext::AppWorldHelper(world()).get_system_camera_entity();
        return std::get<rr::ImageTarget>(world().get<rr::Camera>(system)->target).image;
    }

    /// A sphere above the focus is drawn straight above the image centre, the
    /// camera's up vector leans to the scene's up and the camera stands at
    /// its elevation, for every view.
    void expect_upright_views(const Eigen::Vector3f& up) {
        const app::Handle<rr::Image> image = spawn(0.6f * up, 0.15f, {Eigen::Vector3f::Zero()});
        // The second axis is the up direction that set_system_camera_view examines to tell a Z-up
        // scene. The third completes the frame: Z up gives Y, and Y up gives -Z.
        world().get_mut<render_toolkit::driver::pan_orbit::OrbitCamera>(system)->axis = {Eigen::Vector3f::UnitX(), up,
                                                                                         up.cross(Eigen::Vector3f::UnitX())};
        // Level, raised and lowered views, with the azimuth varied as well, so both angle
        // conversions are exercised.
        const std::pair<float, float> views[] = {{0.0f, 0.0f}, {90.0f, -30.0f}, {45.0f, -45.0f}, {200.0f, 20.0f}};
        for (const auto& [azimuth, elevation] : views) {
            SCOPED_TRACE(::testing::Message() << "azimuth " << azimuth << ", elevation " << elevation);
            world_ext::AppWorldHelper(world()).set_system_camera_view(Eigen::Vector3f::Zero(), 3.0f, elevation, azimuth);
            const app::Transform& pose = *world().get<app::Transform>(system);
            // The dot product equals the cosine of the elevation for an upright camera, so the
            // steepest view, 45 degrees, still gives about 0.71, while a camera on its side or
            // upside down fails.
            EXPECT_GT((pose.rotation * Eigen::Vector3f::UnitY()).dot(up), 0.5f);
            // A negative elevation looks down from above.
            EXPECT_NEAR(pose.translation.normalized().dot(up), std::sin(-elevation * std::numbers::pi_v<float> / 180.0f), 1e-4f);
            const Centroid c = centroid(capture(image));
            ASSERT_GT(c.pixels, 20u);
            // Rows count downwards, so a sphere above the focus needs a small y, here under 54.
            EXPECT_LT(c.y, kSize / 2.0 - 10.0);
            EXPECT_NEAR(c.x, kSize / 2.0, 1.0);
        }
    }

    app::Entity system;
};

TEST_F(AppRenderTest, ViewsOfAZUpSceneAreUpright) { expect_upright_views(Eigen::Vector3f::UnitZ()); }

TEST_F(AppRenderTest, ViewsOfAYUpSceneAreUpright) { expect_upright_views(Eigen::Vector3f::UnitY()); }

TEST_F(AppRenderTest, TheDefaultViewShowsTheFloorBelowTheCentre) {
    // No view is set afterwards, so this draws with the pose the camera has from spawning.
    const app::Handle<rr::Image> image = spawn(rararerud_hl::testing::geom(ShapeType::Box, {0.6f, 0.6f, 0.01f}));
    const rr::Image drawn = capture(image);
    const Centroid whole = centroid(drawn);
    ASSERT_GT(whole.pixels, 100u);
    EXPECT_GT(whole.y, kSize / 2.0 + 2.0);
    // Seen from above at a slant, the floor's near edge is its widest row and lies at the bottom.
    std::uint32_t widest = 0, widest_row = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        std::uint32_t drawn_pixels = 0;
        for (std::uint32_t x = 0; x < kSize; ++x) drawn_pixels += pixel(drawn, x, y) == kBackground ? 0 : 1;
        // The comparison accepts ties, so among equally wide rows the lowest one in the image is
        // kept.
        if (drawn_pixels >= widest) std::tie(widest, widest_row) = std::pair{drawn_pixels, y};
    }
    EXPECT_GT(widest_row, kSize / 2);
}

TEST_F(AppRenderTest, TheOrbitViewCentresItsLookAtPoint) {
    // The three coordinates differ and none is zero, so a swapped or dropped one would move the
    // sphere off centre.
    const Eigen::Vector3f look_at(1.0f, -0.5f, 0.3f);
    const app::Handle<rr::Image> image = spawn(look_at, 0.1f, {Eigen::Vector3f::Zero()});
    // A sphere looks alike from all sides, so its centroid tests the aim alone.
    world_ext::AppWorldHelper(world()).set_system_camera_view(look_at, 3.0f, 30.0f, 45.0f);
    const Centroid c = centroid(capture(image));
    ASSERT_GT(c.pixels, 20u);
    EXPECT_NEAR(c.x, kSize / 2.0, 1.0);
    EXPECT_NEAR(c.y, kSize / 2.0, 1.0);
}

TEST_F(AppRenderTest, ThreeScenesAreThreeCopiesAtTheirOffsets) {
    const std::vector<Eigen::Vector3f> offsets{{-1.5f, 0, 0}, {0, 0.5f, 0}, {1.5f, 0, 0}};
    const app::Handle<rr::Image> image = spawn(Eigen::Vector3f::Zero(), 0.15f, offsets);
    constexpr float kHeight = 6.0f;
    // With the identity rotation the camera looks straight down from height 6, which keeps all
    // three copies at the same depth.
    world_ext::AppWorldHelper(world()).set_system_camera_pose(Eigen::Vector3f(0, 0, kHeight),
                                                              Eigen::Quaternionf::Identity());
    const rr::Image drawn = capture(image);
    const auto& projection = std::get<rr::PerspectiveProjection>(world().get<rr::Projection>(system)->kind);
    // Focal length in pixels: half the image over the tangent of half the field of view. A copy at
    // x = 1.5 then lies 1.5 / 6 = 0.25 focal lengths right of the centre.
    const double focal = (kSize / 2.0) / std::tan(projection.fov / 2.0);
    // Integer division gives the column bounds 0, 42, 85 and 128. Each copy has to lie wholly
    // within its own strip, or its centroid would be pulled aside.
    const std::uint32_t thirds[] = {0, kSize / 3, 2 * kSize / 3, kSize};
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const Centroid c = centroid(drawn, thirds[i], thirds[i + 1]);
        ASSERT_GT(c.pixels, 20u) << i;
        // Looking down -z: image x is world x, image rows run along -y.
        EXPECT_NEAR(c.x, kSize / 2.0 + focal * offsets[i].x() / kHeight, 1.0) << i;
        EXPECT_NEAR(c.y, kSize / 2.0 - focal * offsets[i].y() / kHeight, 1.0) << i;
    }
}

}  // namespace
}  // namespace zirivirid

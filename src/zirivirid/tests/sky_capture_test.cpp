// The control suite's gradient sky through the real MJCF loader, drawn by
// the system camera behind the humanoid: each pixel of the sky has the
// colour the cube holds along its view ray (the upper colour above, the
// gradient of the side faces about the horizon). The scene's haze is a fog
// from 100 to 300; the sky lies at the camera's far distance, 50 times the
// scene's extent, nearer than the fog's start, so the fog leaves it.

#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/multibody_plugins.hpp>
#include <zirivirid/world_ext/app_world_helper.hpp>

#include <rararerud/loader.hpp>
#include <rararerud/plugins/camera.hpp>
#include <render_platform/app/time.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/projection.hpp>
#include <test_support/render_fixture.hpp>

#include <cmath>
#include <filesystem>
#include <optional>

namespace zirivirid {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
using rr::testing::pixel;

constexpr std::uint32_t kSize = 128;
// The file's rgb1 and rgb2, as sRGB bytes.
const Eigen::Vector3f kUpper(0.3f, 0.5f, 0.7f), kLower(0.0f, 0.0f, 0.0f);

// The gradient cube along `sky` (the ray in the sky's frame): its +Y face
// the upper colour, its -Y face the lower, a side face running from the
// upper colour at its top to the lower at its bottom.
Eigen::Vector3f gradient_along(const Eigen::Vector3f& sky) {
    Eigen::Index major = 0;
    sky.cwiseAbs().maxCoeff(&major);
    if (major == 1) return sky.y() > 0.0f ? kUpper : kLower;
    const float t = 0.5f * (1.0f - sky.y() / std::abs(sky[major]));
    return kUpper * (1.0f - t) + kLower * t;
}

class SkyCaptureTest : public rr::testing::RenderTest {
protected:
    void SetUp() override {
        app.add_plugins(app::AssetPlugin(), app::TimePlugin());
        RenderTest::SetUp();
        app.add_plugins(MultibodyPlugins());
        app.finish();
        const std::filesystem::path file = std::filesystem::path(RARARERUD_MJCF_DATA_DIR) / "humanoid_resting.xml";
        auto model = rararerud::loader::SceneLoaderFromTsd{rararerud::loader::TsdLoaderFromFile{file}.try_load()}.try_load();
        rararerud::plugins::camera::cameras_mut(model)->system_camera.render_target = rararerud::plugins::camera::ImageTarget{kSize, kSize};
        world().commands().queue(command::SpawnSceneFromModel{{}, io::SceneLoadingSettings{}, std::move(model)});
        world().flush();
        system = *world_ext::AppWorldHelper(world()).get_system_camera_entity();
        image = std::get<rr::ImageTarget>(world().get<rr::Camera>(system)->target).image;
    }

    /// The system camera looking at `focus` from `distance` at `elevation`
    /// degrees, after frames enough for the temporal filter to settle.
    rr::Image view_from(const Eigen::Vector3f& focus, float distance, float elevation) {
        world_ext::AppWorldHelper(world()).set_system_camera_view(focus, distance, elevation, 90.0f);
        for (int i = 0; i < 8; ++i) app.update();
        return capture(image);
    }

    /// The view ray of pixel (x, y) in the world.
    Eigen::Vector3f ray(std::uint32_t x, std::uint32_t y) {
        const auto& lens = std::get<rr::PerspectiveProjection>(world().get<rr::Projection>(system)->kind);
        const float focal = 0.5f * kSize / std::tan(0.5f * lens.fov);
        const Eigen::Vector3f in_view((static_cast<float>(x) + 0.5f - 0.5f * kSize) / focal, (0.5f * kSize - static_cast<float>(y) - 0.5f) / focal,
                                      -1.0f);
        return (world().get<app::GlobalTransform>(system)->to_matrix().topLeftCorner<3, 3>() * in_view).normalized();
    }

    static void expect_colour(const rr::Image& shot, std::uint32_t x, std::uint32_t y, const Eigen::Vector3f& expected) {
        const rr::testing::Rgba got = pixel(shot, x, y);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[static_cast<std::size_t>(i)], static_cast<int>(expected[i] * 255.0f), 2) << "pixel " << x << ", " << y << " channel " << i;
        }
    }

    app::Entity system;
    app::Handle<rr::Image> image;
};

TEST_F(SkyCaptureTest, TheHumanoidStandsUnderItsGradientSky) {
    ASSERT_TRUE(world().has<rr::Skybox>(system));
    ASSERT_TRUE(world().has<rr::DistanceFog>(system));
    EXPECT_LT(std::get<rr::PerspectiveProjection>(world().get<rr::Projection>(system)->kind).far, 100.0f);
    const Eigen::Quaternionf sky_from_world = world().get<rr::Skybox>(system)->rotation.conjugate();
    struct Case {
        const char* name;
        Eigen::Vector3f focus;
        float distance, elevation;
        std::uint32_t x, y;
    };
    const Case cases[] = {
        // From below a point high above the humanoid, looking up at 60 degrees: the upper colour.
        {"the top of the picture", {0.0f, 0.0f, 40.0f}, 10.0f, 60.0f, kSize / 2, 2},
        {"the middle of the picture", {0.0f, 0.0f, 40.0f}, 10.0f, 60.0f, kSize / 2, kSize / 2},
        // Level at the humanoid's height, beside it: the side faces' gradient just above the horizon.
        {"above the horizon", {0.0f, 0.0f, 1.0f}, 4.0f, 0.0f, kSize / 8, kSize / 2 - 4},
        {"higher above the horizon", {0.0f, 0.0f, 1.0f}, 4.0f, 0.0f, kSize / 8, kSize / 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const rr::Image shot = view_from(c.focus, c.distance, c.elevation);
        expect_colour(shot, c.x, c.y, gradient_along(sky_from_world * ray(c.x, c.y)));
    }
}

}  // namespace
}  // namespace zirivirid

// The viewer's window on this test process's X server, frame by frame: the
// pendulum's bob where the camera projects it, at rest and playing, a box
// pulled with Ctrl and the left mouse button, and the control-suite
// humanoid's gradient sky.

#include <vorrik_viewer/viewer/launch.hpp>
#include <vorrik_viewer/viewer/viewer_app.hpp>

#include "test_support/simulator/shell_fixture.hpp"

#include <zirivirid/physdrag/physdrag.hpp>
#include <zirivirid/ui/viewer_layout.hpp>
#include <zirivirid/world_ext/app_world_helper.hpp>

#include <rararerud/loader.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <rararerud/plugins/pickdrag.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <tarquen_editor/editor.hpp>
#include <test_support/environment_variable.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <functional>
#include <numbers>
#include <memory>
#include <numbers>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vorrik_viewer::viewer {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using rararerud::plugins::pickdrag::PickDrager;
using rararerud_core::data::kinematics::DofKinematics;
using rararerud_core::data::kinematics::GlobalTransforms;
using sync_data::ManagedViewerSyncData;
using Sim = rararerud::rararerud::RarareRud;

// A red bob 0.6 m below a hinge about y at the origin.
constexpr std::string_view kPendulum = R"(<mujoco>
  <option timestep="0.005"/>
  <worldbody>
    <light pos="0 -2 3" dir="0 0.5 -1"/>
    <body name="arm"><joint name="hinge" type="hinge" axis="0 1 0"/>
      <geom type="sphere" size="0.15" pos="0 0 -0.6" mass="1" rgba="1 0.2 0.2 1"/></body>
  </worldbody>
</mujoco>)";
constexpr float kArm = 0.6f;

// A blue free box resting on a plane.
constexpr std::string_view kBoxOnPlane = R"(<mujoco>
  <option timestep="0.005"/>
  <worldbody>
    <light pos="0 -2 3" dir="0 0.5 -1"/>
    <geom type="plane" size="5 5 0.1" rgba="0.5 0.5 0.5 1"/>
    <body name="box" pos="0 0 0.15"><freejoint/><geom type="box" size="0.15 0.15 0.15" mass="1" rgba="0.2 0.3 1 1"/></body>
  </worldbody>
</mujoco>)";

constexpr float kSixtyDegrees = std::numbers::pi_v<float> / 3;
/// The largest distance, in pixels, between a drawn point and its projection.
constexpr float kPixels = 2.0f;

/// The bob, its shaded side too: red well above green and blue.
bool red(const zirivirid::testing::Rgb& c) { return c[0] > 40 && c[0] > 2 * c[1] && c[0] > 2 * c[2]; }
bool marker_red(const zirivirid::testing::Rgb& c) { return c[0] > 200 && c[1] < 80 && c[2] < 80; }
bool marker_green(const zirivirid::testing::Rgb& c) { return c[1] > 200 && c[0] < 80 && c[2] < 80; }

/// Where the system camera draws in the window, and how it sees.
struct View {
    rp::GlobalTransform pose;
    rr::Projection projection;
    Eigen::Vector2f position = Eigen::Vector2f::Zero();
    Eigen::Vector2f size = Eigen::Vector2f::Zero();

    /// The window pixel (from the top left) of world point `p`.
    Eigen::Vector2f project(const Eigen::Vector3f& p) const {
        const Eigen::Vector4f clip = projection.matrix() * pose.to_matrix().inverse() * p.homogeneous();
        const Eigen::Vector2f ndc = clip.head<2>() / clip.w();
        return position + Eigen::Vector2f((ndc.x() + 1.0f) / 2.0f * size.x(), (1.0f - ndc.y()) / 2.0f * size.y());
    }
    bool inside(std::uint32_t x, std::uint32_t y) const {
        return x >= position.x() && y >= position.y() && x < position.x() + size.x() && y < position.y() + size.y();
    }
};

/// The mean pixel centre of the camera's pixels that `match`; none when none does.
std::optional<Eigen::Vector2f> centroid(const rr::Image& image, const View& view, const std::function<bool(const zirivirid::testing::Rgb&)>& match) {
    Eigen::Vector2d sum = Eigen::Vector2d::Zero();
    int count = 0;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            if (view.inside(x, y) && match(zirivirid::testing::pixel(image, x, y))) {
                sum += Eigen::Vector2d(x + 0.5, y + 0.5);
                ++count;
            }
    if (count == 0) return std::nullopt;
    return (sum / count).cast<float>();
}

/// How far a ball's drawn centre may lie from its projected centre: its lit
/// side pulls the centroid of its pixels off, in proportion to its size.
float ball_bound(const rr::Image& image, const View& view, const std::function<bool(const zirivirid::testing::Rgb&)>& match) {
    int count = 0;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) count += view.inside(x, y) && match(zirivirid::testing::pixel(image, x, y));
    const float diameter = 2.0f * std::sqrt(static_cast<float>(count) / std::numbers::pi_v<float>);
    return std::max(kPixels, 0.06f * diameter);
}

/// Whether a pixel that `match`es lies within `radius` of `at`.
bool painted_near(const rr::Image& image, const Eigen::Vector2f& at, float radius, const std::function<bool(const zirivirid::testing::Rgb&)>& match) {
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const Eigen::Vector2f centre(std::floor(at.x()) + dx + 0.5f, std::floor(at.y()) + dy + 0.5f);
            if ((centre - at).norm() > radius || centre.x() < 0 || centre.y() < 0 || centre.x() >= image.width || centre.y() >= image.height)
                continue;
            if (match(zirivirid::testing::pixel(image, static_cast<std::uint32_t>(centre.x()), static_cast<std::uint32_t>(centre.y())))) return true;
        }
    return false;
}

/// Link `link`'s point `local` (its own frame) in world coordinates.
Eigen::Vector3f link_point(const rararerud_core::data::InstanceState& state, std::size_t link, const Eigen::Vector3f& local) {
    const auto& frame = state.components.get<GlobalTransforms>().transforms.at(link);
    return frame.rotation.transpose() * local + frame.translation;
}

/// The viewer on the process's X server, spawned and drawing.
class ViewerWindow : public ::testing::Test {
protected:
    ViewerWindow() { test_support::x11::process_display(); }

    void open(rararerud_core::model::Model model, std::optional<ManagedViewerSyncData> sync, bool play) {
        ViewerLaunchOptions options;
        options.play = play;
        zirivirid::app::AppSettings settings = viewer_settings(options, zirivirid::ui::interactive_viewer_layout());
        // Frames are driven one by one here; each one draws.
        settings.continuous_update = true;
        app = zirivirid::app::ZiriviRid(std::move(settings),
                                        std::make_unique<ViewerApp>(std::move(sync), std::move(model), play))
                  .build();
        app->finish();
        for (int frame = 0; frame < 100 && !spawned(); ++frame) app->update();
        ASSERT_TRUE(spawned());
        // The viewport takes the system camera once its binding resolved.
        frames(5);
        zirivirid::testing::remove_hud(*app);
    }

    bool spawned() {
        const auto* overlay = app->world().get_resource<ViewerLoadingOverlay>();
        return overlay != nullptr && !overlay->visible && app->world().resource<Sim>().model().has_value();
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) app->update();
    }

    View view() {
        rp::World& world = app->world();
        const std::optional<rp::Entity> camera = zirivirid::world_ext::AppWorldHelper(world).get_system_camera_entity();
        EXPECT_TRUE(camera.has_value());
        View out;
        out.pose = *world.get<rp::GlobalTransform>(*camera);
        out.projection = *world.get<rr::Projection>(*camera);
        const rr::Camera& lens = *world.get<rr::Camera>(*camera);
        if (lens.viewport) {
            out.position = lens.viewport->physical_position.cast<float>();
            out.size = lens.viewport->physical_size.cast<float>();
        } else {
            const auto& window = world.resource<render_platform::window::PrimaryWindow>().swapchain();
            out.size = Eigen::Vector2f(static_cast<float>(window.width()), static_cast<float>(window.height()));
        }
        return out;
    }

    rr::Image screenshot() {
        std::optional<rr::Image> image = zirivirid::testing::capture(*app, rr::WindowTarget{});
        EXPECT_TRUE(image.has_value());
        return image ? std::move(*image) : rr::Image{};
    }

    void pause() { app->world().resource_mut<tarquen_editor::Editor>()->paused = true; }

    rararerud_core::data::InstanceState& state() {
        return app->world().resource_mut<Sim>().bypass_change_detection().instances.items.at(0).state;
    }

    vorrik_utils::testing::ScratchDirectory data_home;
    test_support::ScopedEnvironmentVariable redirect{"XDG_DATA_HOME", data_home.path().string()};
    std::unique_ptr<rp::App> app;
};

/// The pendulum with its hinge at `angle`, as the caller's one world.
ManagedViewerSyncData at_angle(float angle) {
    Sim sim;
    sim.set_model(rararerud::loader::load_mjcf_str(kPendulum));
    sim.alloc_instance();
    rararerud_core::data::InstanceState state = sim.instances.items[0].state;
    state.components.get_mut<DofKinematics>().pos[0] = angle;
    std::vector<rararerud_core::data::InstanceState> states;
    states.push_back(std::move(state));
    return ManagedViewerSyncData{ManagedViewerSyncData::WorldData{std::move(states)}};
}

TEST_F(ViewerWindow, ThePendulumStartedAtSixtyDegreesShowsItsBobWhereTheCameraProjectsIt) {
    open(rararerud::loader::load_mjcf_str(kPendulum), at_angle(kSixtyDegrees), false);
    const rr::Image image = screenshot();
    // A turn of 60° about y takes (0, 0, -L) to (-L sin 60°, 0, -L cos 60°).
    const Eigen::Vector3f bob(-kArm * std::sin(kSixtyDegrees), 0.0f, -kArm * std::cos(kSixtyDegrees));
    const Eigen::Vector2f expected = view().project(bob);
    const std::optional<Eigen::Vector2f> drawn = centroid(image, view(), red);
    ASSERT_TRUE(drawn.has_value()) << "no red bob in the viewport";
    EXPECT_LT((*drawn - expected).norm(), ball_bound(image, view(), red)) << drawn->transpose() << " / " << expected.transpose();
}

TEST_F(ViewerWindow, PlayingTheBobIsDrawnWhereTheSimulationHasItInThatFrame) {
    open(rararerud::loader::load_mjcf_str(kPendulum), at_angle(kSixtyDegrees), true);
    // Frames until the bob swung well away from where it started (a hang guard of 300).
    const auto angle = [this] { return state().components.get<DofKinematics>().pos[0]; };
    for (int frame = 0; frame < 300 && std::abs(angle() - kSixtyDegrees) < 0.3f; ++frame) frames(1);
    ASSERT_GT(std::abs(angle() - kSixtyDegrees), 0.3f) << "the bob did not swing";
    // Held there, so that the picture and the state agree.
    pause();
    frames(2);
    const rr::Image image = screenshot();
    const Eigen::Vector2f expected = view().project(link_point(state(), 1, Eigen::Vector3f(0, 0, -kArm)));
    const std::optional<Eigen::Vector2f> drawn = centroid(image, view(), red);
    ASSERT_TRUE(drawn.has_value());
    EXPECT_LT((*drawn - expected).norm(), ball_bound(image, view(), red)) << drawn->transpose() << " / " << expected.transpose();
}

TEST_F(ViewerWindow, TheControlSuiteHumanoidStandsUnderItsGradientSky) {
    // The file's gradient sky: (0.3, 0.5, 0.7) above, black below, in sRGB
    // bytes. Seen level, a ray rising by tan a meets the sky's side face at
    // (1 - tan a) / 2 of the way from its upper to its lower colour (the
    // side faces' gradient reaches the lower colour only at their bottom).
    std::ifstream file(RARARERUD_MJCF_DATA_DIR "/humanoid_resting.xml");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    open(rararerud::loader::load_mjcf_str(text), std::nullopt, false);
    zirivirid::world_ext::AppWorldHelper(app->world()).set_system_camera_view(Eigen::Vector3f(0.0f, 0.0f, 1.0f), 4.0f, 0.0f, 90.0f);
    frames(8);
    // The scene's haze (a fog from 100 to 300) leaves the sky, which lies at
    // the camera's far distance, 50 times the scene's extent.
    const std::optional<rp::Entity> camera = zirivirid::world_ext::AppWorldHelper(app->world()).get_system_camera_entity();
    ASSERT_TRUE(camera.has_value());
    ASSERT_TRUE(app->world().has<rr::DistanceFog>(*camera));
    const rr::Image image = screenshot();
    const View seen = view();
    const float fov = std::get<rr::PerspectiveProjection>(seen.projection.kind).fov;
    const float focal = 0.5f * seen.size.y() / std::tan(0.5f * fov);
    const auto x = static_cast<std::uint32_t>(seen.position.x() + 0.1f * seen.size.x());
    for (const float from_top : {0.02f, 0.2f, 0.4f}) {
        SCOPED_TRACE(from_top);
        const auto y = static_cast<std::uint32_t>(seen.position.y() + from_top * seen.size.y());
        const float rise = (seen.position.y() + 0.5f * seen.size.y() - (static_cast<float>(y) + 0.5f)) / focal;
        const float upper = 1.0f - 0.5f * (1.0f - rise);
        const zirivirid::testing::Rgb got = zirivirid::testing::pixel(image, x, y);
        const float sky[3] = {0.3f, 0.5f, 0.7f};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[static_cast<std::size_t>(i)], sky[i] * upper * 255.0f, 3.0f) << "channel " << i;
    }
}

TEST_F(ViewerWindow, CtrlAndTheLeftButtonPullTheBoxAlongThePointerAndLetGoOnRelease) {
    test_support::x11::X11Session x11;
    open(rararerud::loader::load_mjcf_str(kBoxOnPlane), std::nullopt, true);
    // Seen from 2.1 m, where the drag of 100 pixels pulls the box well along.
    zirivirid::world_ext::AppWorldHelper(app->world()).set_system_camera_view(Eigen::Vector3f(0.0f, 0.0f, 0.15f), 2.1f, -45.0f, 90.0f);
    frames(10);
    const Eigen::Vector3f box_start = link_point(state(), 1, Eigen::Vector3f::Zero());
    const Eigen::Vector2f grab = view().project(box_start);
    x11.key_down("Control_L");
    x11.move_pointer(static_cast<int>(grab.x()), static_cast<int>(grab.y()));
    frames(2);
    x11.button_down(1);
    frames(2);
    ASSERT_TRUE(app->world().resource<zirivirid::physdrag::DesktopDragState>().dragging) << "the press picked nothing";
    // 100 pixels to the right over 30 frames.
    for (int frame = 1; frame <= 30; ++frame) {
        x11.move_pointer(static_cast<int>(grab.x()) + frame * 100 / 30, static_cast<int>(grab.y()));
        frames(1);
    }
    frames(10);
    const Eigen::Vector2f moved = view().project(link_point(state(), 1, Eigen::Vector3f::Zero()));
    EXPECT_GT(moved.x() - grab.x(), 20.0f) << moved.transpose() << " from " << grab.transpose();
    EXPECT_LT(std::abs(moved.y() - grab.y()), 0.5f * (moved.x() - grab.x())) << "along the drag";

    // Held still, the markers stand at the grab point and the target.
    pause();
    frames(2);
    const rr::Image image = screenshot();
    const PickDrager& drag = *state().components.find<PickDrager>();
    ASSERT_TRUE(drag.link.has_value());
    const Eigen::Vector2f anchor = view().project(link_point(state(), *drag.link, drag.local_anchor));
    const Eigen::Vector2f target = view().project(*app->world().resource<zirivirid::physdrag::PhysDragger>().target);
    const std::optional<Eigen::Vector2f> green = centroid(image, view(), marker_green);
    ASSERT_TRUE(green.has_value()) << "no grab marker";
    EXPECT_LT((*green - anchor).norm(), kPixels) << green->transpose() << " / " << anchor.transpose();
    EXPECT_TRUE(painted_near(image, target, kPixels, marker_red)) << target.transpose();

    x11.button_up(1);
    frames(2);
    x11.key_up("Control_L");
    frames(2);
    EXPECT_FALSE(app->world().resource<zirivirid::physdrag::DesktopDragState>().dragging);
    EXPECT_FALSE(state().components.find<PickDrager>()->link.has_value()) << "still pulled";
    app->world().resource_mut<tarquen_editor::Editor>()->paused = false;
    frames(30);
    EXPECT_FALSE(centroid(screenshot(), view(), marker_green).has_value()) << "a marker stayed";
}

}  // namespace
}  // namespace vorrik_viewer::viewer

/*
 * Drives the camera commands, the world helper and the camera viewport widget against an app with
 * two instances of one scene. A fixture spawns the scenes, queues each command and flushes at
 * once, so a test can check the world on the next line; command failures are gathered as strings.
 * The checks compare several places that must agree: the main camera index in RenderWorld, the
 * active flags of the cameras, the camera the UI node targets and the parent of the head light.
 * Refused commands are expected to leave the main camera index unset.
 */
#include "test_support/simulator/app_fixture.hpp"

#include <zirivirid/command/camera_commands.hpp>
#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/render/render_world.hpp>
#include <zirivirid/visual/camera/camera.hpp>
#include <zirivirid/visual/scene_visualization.hpp>
#include <zirivirid/visual/visual.hpp>
#include <zirivirid/widget/camera_viewport.hpp>
#include <zirivirid/world_ext/app_world_helper.hpp>

#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/render/camera.hpp>
#include <render_toolkit/driver/orbit_camera.hpp>
#include <render_toolkit/render_utils/override_utils.hpp>
#include <render_toolkit/spawn/camera.hpp>
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/viewport.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace zirivirid::testing {
namespace {

using command::ChangeCameraStateCmd;
using command::SwitchMainCameraCmd;
using render::MainCameraIndex;
using render_platform::render::Camera;
using render_toolkit::driver::pan_orbit::OrbitCamera;
using render_toolkit::spawn::camera::WindowCamera;
using world_ext::AppWorldHelper;
using DisplayStatus = render_toolkit::render_utils::override_utils::CameraRenderModeStatus;
using DisplayMode = render_toolkit::render_utils::override_utils::CameraRenderMode;
constexpr float kPi = std::numbers::pi_v<float>;

/// Two worlds of the pendulum with a window camera "w" and an offscreen
/// camera "o" each, and one UI node.
struct Cameras {
    // The order matters: the error handler goes in before the spawn is queued, and the flush comes
    // before system() is asked for. The handler captures this, so a Cameras object must stay where
    // it was built.
    Cameras() {
        tsd::World world = pendulum_world();
        tsd::visual::Camera window;
        window.name = "w";
        window.position = {2, 0, 1};
        // Same pose as the window camera; what sets it apart, besides its name, is the render
        // target given to it after compiling.
        tsd::visual::Camera offscreen = window;
        offscreen.name = "o";
        world.hierarchy.cameras = {window, offscreen};
        io::SceneLoadingSettings settings;
        // One model, two instances: scene index 0 at the origin and scene index 1 moved by 3 along
        // x, each with cameras 0 ("w") and 1 ("o").
        settings.instances = {io::SceneInstanceSettings{}, io::SceneInstanceSettings{.offset = {3, 0, 0}}};
        ecs().set_error_handler([this](std::string_view name, const std::exception& error) {
            errors.push_back(std::string(name) + ": " + error.what());
        });
        rararerud_core::model::Model model = compile(std::move(world));
        // Camera 1 is "o". Rendering into an image is what keeps it from becoming a window camera,
        // and it must be set before the model is moved into the command.
        model.components_mut().get_mut<rararerud::plugins::camera::CameraModel>().cameras.at(1).render_target =
            rararerud::plugins::camera::ImageTarget{64, 48};
        ecs().commands().queue(command::SpawnSceneFromModel{{}, settings, std::move(model)});
        ecs().flush();
        ui_node = ecs().spawn(widget::UiTargetCamera{system()});
    }
    rp::World& ecs() { return test.app.world(); }
    // Queues and applies in one go. A failing command does not throw into the test; its text lands
    // in errors.
    void run(auto command) {
        ecs().commands().queue(std::move(command));
        ecs().flush();
    }
    // Dereferences the optional unchecked, so it may be called only while a system camera exists.
    rp::Entity system() { return *AppWorldHelper(ecs()).get_system_camera_entity(); }
    // The scene must exist, since its pointer is not checked; a camera index out of range throws
    // from at().
    rp::Entity scene_camera(std::size_t scene, std::size_t camera) {
        return AppWorldHelper(ecs()).get_scene_visualization(scene)->cameras.at(camera);
    }
    bool active(rp::Entity camera) { return ecs().get<Camera>(camera)->is_active; }
    std::optional<MainCameraIndex> main() { return ecs().resource<render::RenderWorld>().main_camera; }

    TestApp test;
    rp::Entity ui_node;
    std::vector<std::string> errors;
};

TEST(SwitchMainCamera, SystemToASceneWindowCameraAndBack) {
    Cameras cameras;
    const rp::Entity system = cameras.system();
    const rp::Entity window = cameras.scene_camera(1, 0);
    ASSERT_TRUE(cameras.ecs().has<WindowCamera>(window));
    ASSERT_TRUE(cameras.ecs().has<WindowCamera>(system));
    // Starts from a display that is not the default, so that the reset on switching can be seen.
    const DisplayStatus segmentation{0, DisplayMode::Segmentation};
    cameras.ecs().insert_resource(segmentation);
    cameras.run(SwitchMainCameraCmd{MainCameraIndex{1, 0}});
    ASSERT_TRUE(cameras.errors.empty()) << cameras.errors.front();
    EXPECT_EQ(cameras.ecs().resource<DisplayStatus>(), (DisplayStatus{1, DisplayMode::Rgb})) << "the default display";
    EXPECT_EQ(cameras.main(), (MainCameraIndex{1, 0}));
    EXPECT_FALSE(cameras.active(system));
    EXPECT_TRUE(cameras.active(window));
    EXPECT_EQ(cameras.ecs().get<widget::UiTargetCamera>(cameras.ui_node)->camera, window);
    // Counted because the loop body would pass unnoticed if there were no light; exactly one also
    // shows that the light moved and was not duplicated.
    std::size_t lights = 0;
    for (const rp::Entity light : cameras.ecs().query<rp::Entity, rp::With<visual::CameraHeadLight>>()) {
        EXPECT_EQ(cameras.ecs().get<rp::Parent>(light)->get(), window) << "the head light follows";
        ++lights;
    }
    EXPECT_EQ(lights, 1u);
    EXPECT_EQ(AppWorldHelper(cameras.ecs()).get_main_camera_entity(), window);

    // Old and new camera are the same here. Switching the old one off after the new one on would
    // leave the main camera dark.
    cameras.run(SwitchMainCameraCmd{MainCameraIndex{1, 0}});
    EXPECT_TRUE(cameras.active(window)) << "switching to the main camera only rewrites the index";

    // The first switch reset the display to Rgb, so segmentation is put back to tell "left alone"
    // from "reset again".
    cameras.ecs().insert_resource(segmentation);
    cameras.run(SwitchMainCameraCmd{SwitchMainCameraCmd::System{}});
    EXPECT_EQ(cameras.ecs().resource<DisplayStatus>(), segmentation) << "going back leaves the display mode";
    EXPECT_EQ(cameras.main(), std::nullopt);
    EXPECT_TRUE(cameras.active(system));
    EXPECT_FALSE(cameras.active(window));
    EXPECT_EQ(cameras.ecs().get<widget::UiTargetCamera>(cameras.ui_node)->camera, system);
}

TEST(SwitchMainCamera, RefusalsLeaveEverythingAsItWas) {
    Cameras cameras;
    const rp::Entity offscreen = cameras.scene_camera(0, 1);
    ASSERT_FALSE(cameras.ecs().has<WindowCamera>(offscreen));
    // Recorded rather than assumed, as the check is that the refused switch leaves the flag alone,
    // whichever value it has.
    const bool offscreen_active = cameras.active(offscreen);
    cameras.run(SwitchMainCameraCmd{MainCameraIndex{0, 1}});
    EXPECT_TRUE(cameras.errors.empty()) << "a camera that is not a window camera is only a warning";
    EXPECT_EQ(cameras.main(), std::nullopt);
    EXPECT_TRUE(cameras.active(cameras.system()));
    EXPECT_EQ(cameras.active(offscreen), offscreen_active);

    // Scenes and cameras both run from 0 to 1, so each row is one past the end in one index. A bad
    // camera index is reported with the scene's message too.
    const struct {
        MainCameraIndex index;
        std::string words;
    } refused[] = {{{2, 0}, "invalid scene entity"}, {{0, 2}, "invalid scene entity"}};
    for (const auto& c : refused) {
        cameras.errors.clear();
        cameras.run(SwitchMainCameraCmd{c.index});
        cameras.run(ChangeCameraStateCmd{c.index, true});
        // Stops the test before errors[0] and errors[1] are read from a shorter list.
        ASSERT_EQ(cameras.errors.size(), 2u);
        EXPECT_EQ(cameras.errors[0], "zirivirid::command::SwitchMainCameraCmd: " + c.words);
        EXPECT_EQ(cameras.errors[1], "zirivirid::command::ChangeCameraStateCmd: " + c.words);
        EXPECT_EQ(cameras.main(), std::nullopt);
    }
    // A camera list entry that is no camera, and a root without visuals.
    cameras.errors.clear();
    rp::World& ecs = cameras.ecs();
    const rp::Entity root0 = ecs.resource<render::RenderWorld>().scenes[0];
    const rp::Entity root1 = ecs.resource<render::RenderWorld>().scenes[1];
    // The new entity is alive but has no Camera, which is a different refusal from a missing
    // index. The right side is evaluated first, so the spawn is over before the pointer into the
    // component is taken.
    ecs.get_mut<scene::SceneVisualization>(root1)->cameras[0] = ecs.spawn(rp::Transform{});
    // The root entity itself stays alive and listed; without its visualization it is refused as an
    // invalid scene.
    ecs.remove<scene::SceneVisualization>(root0);
    for (const MainCameraIndex index : {MainCameraIndex{1, 0}, MainCameraIndex{0, 0}}) {
        cameras.run(SwitchMainCameraCmd{index});
        cameras.run(ChangeCameraStateCmd{index, true});
    }
    EXPECT_EQ(cameras.errors, (std::vector<std::string>{"zirivirid::command::SwitchMainCameraCmd: invalid camera entity",
                                                        "zirivirid::command::ChangeCameraStateCmd: invalid camera entity",
                                                        "zirivirid::command::SwitchMainCameraCmd: invalid scene entity",
                                                        "zirivirid::command::ChangeCameraStateCmd: invalid scene entity"}));
    EXPECT_EQ(cameras.main(), std::nullopt);

    cameras.errors.clear();
    // Scene 0 lost its visualization above, yet the message names the system camera: that check
    // comes before the scene lookup.
    cameras.ecs().despawn(cameras.system());
    cameras.run(SwitchMainCameraCmd{MainCameraIndex{0, 0}});
    EXPECT_EQ(cameras.errors, std::vector<std::string>{"zirivirid::command::SwitchMainCameraCmd: missing system camera"});
}

TEST(SwitchMainCamera, AnActiveViewportIsOnlyRebound) {
    Cameras cameras;
    namespace editor = tarquen_editor::viewport;
    namespace view = tarquen_editor::view;
    // With an active viewport that owns the input, the switch only turns its binding into a direct
    // one. The main camera index and the UI target stay as they were.
    const rp::Entity viewport = cameras.ecs().spawn(editor::ViewportState{}, view::ViewActive{}, view::ViewInputOwner{},
                                                    editor::ViewportCameraBinding{editor::Unbound{}});
    const rp::Entity window = cameras.scene_camera(0, 0);
    cameras.run(SwitchMainCameraCmd{MainCameraIndex{0, 0}});
    const auto& binding = cameras.ecs().get<editor::ViewportCameraBinding>(viewport)->binding;
    // Must hold before std::get below, which throws on any other alternative.
    ASSERT_TRUE(std::holds_alternative<editor::Direct>(binding));
    EXPECT_EQ(std::get<editor::Direct>(binding).camera, window);
    EXPECT_EQ(cameras.main(), std::nullopt);
    EXPECT_EQ(cameras.ecs().get<widget::UiTargetCamera>(cameras.ui_node)->camera, cameras.system());
}

TEST(ChangeCameraState, WindowCamerasRenderOnlyAsTheMainCamera) {
    Cameras cameras;
    const rp::Entity window = cameras.scene_camera(0, 0);
    const rp::Entity offscreen = cameras.scene_camera(1, 1);
    // The request is ignored without an error, as the empty error list at the end confirms.
    cameras.run(ChangeCameraStateCmd{{0, 0}, true});
    EXPECT_FALSE(cameras.active(window)) << "not the main camera";
    cameras.run(SwitchMainCameraCmd{MainCameraIndex{0, 0}});
    cameras.run(ChangeCameraStateCmd{{0, 0}, true});
    EXPECT_TRUE(cameras.active(window));
    // Switching off works for the main window camera and for an offscreen one alike, and has to
    // clear both the active flag and CameraEnabled.
    for (const MainCameraIndex index : {MainCameraIndex{0, 0}, MainCameraIndex{1, 1}}) {
        cameras.run(ChangeCameraStateCmd{index, false});
        const rp::Entity camera = cameras.scene_camera(index.scene_index, index.camera_index);
        EXPECT_FALSE(cameras.active(camera));
        EXPECT_FALSE(cameras.ecs().get<visual::camera::CameraEnabled>(camera)->value);
    }
    // An offscreen camera may be switched on without being the main camera.
    cameras.run(ChangeCameraStateCmd{{1, 1}, true});
    EXPECT_TRUE(cameras.active(offscreen));
    cameras.run(command::ChangeSystemCameraStateCmd{false});
    EXPECT_FALSE(cameras.active(cameras.system()));
    EXPECT_TRUE(cameras.errors.empty());
}

// The call passes 30 and 90 degrees. With Y up they become pitch -30 and yaw 90; with Z up the
// pitch is -90 - 30 = -120 and the yaw 90 - 90 = 0. The third case asks for a distance of 0.01 and
// gets the smallest radius, 0.05.
TEST(SystemCameraView, OrbitAnglesRadiusAndPoseLookAtThePoint) {
    Cameras cameras;
    rp::World& ecs = cameras.ecs();
    const rp::Entity system = cameras.system();
    const struct {
        Eigen::Vector3f up;
        float distance, yaw, pitch, radius;
    } cases[] = {
        {Eigen::Vector3f::UnitZ(), 4.0f, 0.0f, -kPi / 2 - kPi / 6, 4.0f},
        {Eigen::Vector3f::UnitY(), 4.0f, kPi / 2, -kPi / 6, 4.0f},
        {Eigen::Vector3f::UnitZ(), 0.01f, 0.0f, -kPi / 2 - kPi / 6, 0.05f},
    };
    const Eigen::Vector3f look_at(1, -2, 0.5f);
    for (const auto& c : cases) {
        // The axes must be set before the view, because the expected angles depend on which way is
        // up. The third axis is the cross product of the first two.
        ecs.get_mut<OrbitCamera>(system)->axis = {Eigen::Vector3f::UnitX(), c.up, Eigen::Vector3f::UnitX().cross(c.up)};
        AppWorldHelper(ecs).set_system_camera_view(look_at, c.distance, 30.0f, 90.0f);
        const OrbitCamera& orbit = *ecs.get<OrbitCamera>(system);
        EXPECT_NEAR(*orbit.yaw, c.yaw, 1e-6f);
        EXPECT_NEAR(*orbit.pitch, c.pitch, 1e-6f);
        EXPECT_EQ(*orbit.radius, c.radius);
        // Current and target radius agree, so no zoom is left over for later frames.
        EXPECT_EQ(orbit.target_radius, c.radius);
        EXPECT_EQ(orbit.focus, look_at);
        EXPECT_TRUE(orbit.initialized);
        EXPECT_FALSE(orbit.force_update);
        const rp::Transform& pose = *ecs.get<rp::Transform>(system);
        // A camera looks along its own -Z. Going one radius from its position in that direction
        // must arrive at the point looked at.
        const Eigen::Vector3f forward = pose.rotation * -Eigen::Vector3f::UnitZ();
        EXPECT_TRUE((pose.translation + c.radius * forward).isApprox(look_at, 1e-5f)) << "the view centre is the point";
    }
    // An empty optional leaves that half of the pose alone: this call only turns the camera, the
    // next only moves it.
    AppWorldHelper(ecs).set_system_camera_pose(std::nullopt, Eigen::Quaternionf(Eigen::AngleAxisf(0.3f, Eigen::Vector3f::UnitZ())));
    const Eigen::Vector3f kept = ecs.get<rp::Transform>(system)->translation;
    EXPECT_TRUE(ecs.get<rp::Transform>(system)->rotation.isApprox(Eigen::Quaternionf(Eigen::AngleAxisf(0.3f, Eigen::Vector3f::UnitZ()))));
    AppWorldHelper(ecs).set_system_camera_pose(Eigen::Vector3f(1, 2, 3), std::nullopt);
    EXPECT_EQ(ecs.get<rp::Transform>(system)->translation, Eigen::Vector3f(1, 2, 3));
    // Shows that the camera was elsewhere before, so the position check above proves a real write.
    EXPECT_NE(kept, Eigen::Vector3f(1, 2, 3));
}

TEST(SwitchMainCamera, ASpawnStartsOnTheNewSystemCameraWithTheUiOnIt) {
    Cameras cameras;
    cameras.run(SwitchMainCameraCmd{MainCameraIndex{0, 0}});
    ASSERT_EQ(cameras.main(), (MainCameraIndex{0, 0}));
    // Spawning while a scene camera is the main one must clear the index and bring the UI back to
    // the system camera.
    cameras.run(command::SpawnSceneFromModel{{}, std::nullopt, compile(pendulum_world())});
    EXPECT_EQ(cameras.main(), std::nullopt);
    // The system camera is asked for again after the spawn, as a handle taken earlier could name
    // the one before it.
    EXPECT_EQ(cameras.ecs().get<widget::UiTargetCamera>(cameras.ui_node)->camera, cameras.system());
}

TEST(WorldHelpers, OutOfRangeIndicesAnswerNothing) {
    TestApp empty;
    EXPECT_EQ(AppWorldHelper(empty.app.world()).get_main_camera_entity(), std::nullopt) << "nothing spawned yet";
    Cameras cameras;
    AppWorldHelper helper(cameras.ecs());
    EXPECT_EQ(helper.get_scene_visualization(2), nullptr);
    // Written straight into the resource, since the switch command would refuse such an index.
    // First the scene exists but camera 5 does not, then scene 9 is missing as well.
    cameras.ecs().resource_mut<render::RenderWorld>()->main_camera = MainCameraIndex{0, 5};
    EXPECT_EQ(helper.get_main_camera_entity(), std::nullopt);
    cameras.ecs().resource_mut<render::RenderWorld>()->main_camera = MainCameraIndex{9, 0};
    EXPECT_EQ(helper.get_main_camera_entity(), std::nullopt);
}

TEST(CameraViewportWidget, ABorderedViewOfTheCameraOrARefusal) {
    Cameras cameras;
    rp::World& ecs = cameras.ecs();
    // Scene 1, camera 1 is an offscreen camera. The sides of the rectangle not named here keep
    // their defaults.
    widget::CameraViewport description{.rect = {.left = {widget::UiVal::Unit::Px, 10}, .width = {widget::UiVal::Unit::Percent, 25}},
                                       .scene_index = 1,
                                       .camera_index = 1};
    const rp::Entity node = widget::create_camera_viewport(ecs, description);
    EXPECT_EQ(ecs.get<widget::UiNode>(node)->rect, description.rect);
    EXPECT_EQ(ecs.get<widget::UiNode>(node)->border, (widget::UiVal{widget::UiVal::Unit::Px, 5}));
    EXPECT_EQ(ecs.get<widget::BorderColor>(node)->color, Eigen::Vector4f::Ones());
    EXPECT_EQ(ecs.get<widget::CameraViewportNode>(node)->camera, cameras.scene_camera(1, 1));
    // Two cameras are involved: the node shows the scene's camera but is itself laid out on the
    // system camera.
    EXPECT_EQ(ecs.get<widget::UiTargetCamera>(node)->camera, cameras.system());

    description.camera_index = 0;
    description.rect.top = {widget::UiVal::Unit::Vh, 50};
    // The existing node is changed in place, so the same entity must show the new camera and
    // rectangle.
    widget::update_camera_viewport(ecs, node, description);
    EXPECT_EQ(ecs.get<widget::CameraViewportNode>(node)->camera, cameras.scene_camera(1, 0));
    EXPECT_EQ(ecs.get<widget::UiNode>(node)->rect, description.rect);

    // Turns a refusal into its text so it can be compared, with "accepted" when nothing is thrown.
    // Only vorrik_utils::Error is caught; any other exception still fails the test.
    const auto refusal = [&](auto call) {
        try {
            call();
        } catch (const vorrik_utils::Error& error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    // Each description puts one index past the end and leaves the other at its default; creating
    // and updating must refuse with the same words.
    for (const widget::CameraViewport bad : {widget::CameraViewport{.scene_index = 2}, widget::CameraViewport{.camera_index = 2}}) {
        EXPECT_EQ(refusal([&] { widget::create_camera_viewport(ecs, bad); }), "failed to get sensor camera");
        EXPECT_EQ(refusal([&] { widget::update_camera_viewport(ecs, node, bad); }), "failed to get sensor camera");
    }
    // No scene camera was made the main one, so the system camera fills that role; once it is gone
    // the widget has no camera to be drawn on.
    ecs.despawn(cameras.system());
    EXPECT_EQ(refusal([&] { widget::create_camera_viewport(ecs, widget::CameraViewport{}); }),
              "failed to find selected main camera");
}

}  // namespace
}  // namespace zirivirid::testing

/*
 * Checks that the client's camera state and the commands it sends agree, and that the service's
 * reports flow back into that state. ClientCameras uses a recording service, so that commands can
 * be inspected frame by frame; ClientCameraEvents feeds service events by hand. LaunchedCameras
 * runs the real headless service on a one-camera model and has to sync repeatedly, because poses
 * return as events some frames later.
 */
#include "camera_model.hpp"
#include "client_fixture.hpp"

#include <vorrik_render/camera/camera_commands.hpp>
#include <vorrik_render/client_slots.hpp>

#include <zirivirid/visual/camera/camera.hpp>
#include <zirivirid/world_ext/app_world_helper.hpp>

#include <render_platform/app/transform.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace vorrik_render::testing {
namespace {

namespace rp = render_platform::app;
using camera::CameraStateManager;
using camera::SceneCameraKey;

struct ClientCameras : ::testing::Test {
    // Declared before the app, because members are initialised in order and the service is built
    // from it.
    std::shared_ptr<Received> received = std::make_shared<Received>();
    client::RenderApp app = client::RenderApp::start_with(headless_options(), recording_service(received), quick_waits());

    CameraStateManager& state() { return app.states().expect_mut<CameraStateManager>(); }
    /// The camera commands of frame `index` (without the lidar update and
    /// the gizmo list every frame carries), once it arrived.
    std::vector<const command::SyncCommand*> frame(std::size_t index) {
        // Frame 0 needs one received frame, hence the plus one. The check does not end the test;
        // after a timeout the at() below throws.
        EXPECT_TRUE(received->wait_for(index + 1));
        const std::lock_guard lock(received->mutex);
        std::vector<const command::SyncCommand*> out;
        for (const auto& cmd : received->frames.at(index)->commands) {
            if (dynamic_cast<const transform::UpdateLidarPoints*>(cmd.get()) == nullptr &&
                dynamic_cast<const gizmos::GizmosCommands*>(cmd.get()) == nullptr) {
                // Plain pointers: the recorded frames still own the commands, so the result is
                // usable only while they are kept.
                out.push_back(cmd.get());
            }
        }
        return out;
    }
};

TEST_F(ClientCameras, StartWithTheSystemCameraActiveAtTheOriginAndNoModelCamera) {
    EXPECT_FALSE(state().main_camera.has_value());
    EXPECT_EQ(state().system_position, (std::array<float, 3>{0, 0, 0}));
    // Quaternions are stored as x, y, z, w, so this is no rotation.
    EXPECT_EQ(state().system_rotation, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_TRUE(state().system_active);
    EXPECT_TRUE(state().scene_cameras.empty());
}

TEST_F(ClientCameras, APoseWithOnlyARotationKeepsThePositionAndSendsNone) {
    app.set_system_camera_pose(std::array<float, 3>{1, 2, 3}, std::nullopt);
    app.set_system_camera_pose(std::nullopt, std::array<float, 4>{0, 0, 1, 0});
    EXPECT_EQ(state().system_position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(state().system_rotation, (std::array<float, 4>{0, 0, 1, 0}));
    app.sync_inner({}, false);
    const auto commands = frame(0);
    // One command per call: the two pose changes are not merged into one.
    ASSERT_EQ(commands.size(), 2U);
    const auto* rotation_only = dynamic_cast<const camera::ChangeSystemCameraPose*>(commands[1]);
    ASSERT_NE(rotation_only, nullptr);
    // The position is left empty rather than repeated, although the client knows it is 1, 2, 3.
    EXPECT_FALSE(rotation_only->position.has_value());
    EXPECT_EQ(rotation_only->rotation, (std::array<float, 4>{0, 0, 1, 0}));
}

TEST_F(ClientCameras, TwoMainCameraChoicesInOneFrameKeepTheLastAndSendBothInOrder) {
    app.set_main_camera(std::nullopt);
    app.set_main_camera(2);
    // A single index means a camera under first key 0, so 2 becomes {0, 2}.
    EXPECT_EQ(state().main_camera, (SceneCameraKey{0, 2}));
    app.sync_inner({}, false);
    const auto commands = frame(0);
    ASSERT_EQ(commands.size(), 2U);
    const auto* first = dynamic_cast<const camera::ChangeMainCamera*>(commands[0]);
    const auto* second = dynamic_cast<const camera::ChangeMainCamera*>(commands[1]);
    ASSERT_TRUE(first && second);
    // The choice of no model camera is sent as an empty key, and it is not dropped although a
    // later choice replaces it.
    EXPECT_FALSE(first->camera.has_value());
    EXPECT_EQ(second->camera, (SceneCameraKey{0, 2}));
}

TEST_F(ClientCameras, ActivityIsMirroredAtOnceAndAnUnknownModelCameraIsRefused) {
    // Put in by hand, as no model was launched; without this entry the call below would be
    // refused.
    state().scene_cameras = {{{0, 0}, true}};
    app.set_camera_active(0, 0, false);
    EXPECT_FALSE(state().scene_cameras.at({0, 0}));
    app.set_system_camera_active(false);
    EXPECT_FALSE(state().system_active);
    // One key is wrong in its second part, the other in its first, so both parts are shown to
    // count.
    for (const SceneCameraKey& missing : {SceneCameraKey{0, 1}, SceneCameraKey{1, 0}}) {
        try {
            app.set_camera_active(missing.first, missing.second, true);
            // Reached only if the call did not throw.
            ADD_FAILURE() << "no error";
        } catch (const RenderError& error) {
            EXPECT_EQ(error.detail(), "invalid scene camera index");
        }
    }
    // A refused call must not add an entry on the way.
    EXPECT_EQ(state().scene_cameras.size(), 1U);
    app.sync_inner({}, false);
    const auto commands = frame(0);
    // Four calls were made, but only the two accepted ones reach the frame.
    ASSERT_EQ(commands.size(), 2U);
    const auto* scene = dynamic_cast<const camera::SetCameraActive*>(commands[0]);
    const auto* system = dynamic_cast<const camera::SetCameraActive*>(commands[1]);
    ASSERT_TRUE(scene && system);
    EXPECT_FALSE(std::get<camera::SetCameraActive::Scene>(scene->target).active);
    EXPECT_FALSE(std::get<camera::SetCameraActive::System>(system->target).active);
}

TEST(ClientCameraEvents, AViewChangesTheMirrorOnlyWhenTheServiceReportsThePose) {
    auto feed = std::make_shared<EventFeed>();
    auto app = client::RenderApp::start_with(headless_options(), feeding_service(feed), quick_waits());
    auto& state = app.states().expect_mut<CameraStateManager>();
    app.set_system_camera_view({0, 0, 0}, 5, -30, 45);
    // A view is given as a point, distance and angles; the client does not work out the pose
    // itself and waits for the service to report it.
    EXPECT_EQ(state.system_position, (std::array<float, 3>{0, 0, 0}));
    feed->send(camera::SetSystemCameraPose(std::array<float, 3>{4, 5, 6}, std::nullopt));
    // The event has been sent but not yet read: the state changes during a sync, not in between.
    EXPECT_EQ(state.system_position, (std::array<float, 3>{0, 0, 0}));
    app.sync_inner({}, false);
    EXPECT_EQ(state.system_position, (std::array<float, 3>{4, 5, 6}));
    // The event carried no rotation, so the old one stays.
    EXPECT_EQ(state.system_rotation, (std::array<float, 4>{0, 0, 0, 1}));
}

/// Syncs until `done` holds, at most about five seconds.
template <class F>
bool sync_until(client::RenderApp& app, F done) {
    // 500 rounds of 10 ms make the five seconds, plus the time of the syncs. Each round must sync,
    // since that is what reads the service's events.
    for (int i = 0; i < 500; ++i) {
        app.sync_inner({}, false);
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

struct LaunchedCameras : ::testing::Test {
    client::RenderApp app = real_headless();
    CameraStateManager& state() { return app.states().expect_mut<CameraStateManager>(); }
    // No image size is given, so the model camera gets no image target.
    void SetUp() override { app.launch(load_model::RenderLaunchSettings{.model = box_under_camera(std::nullopt)}); }
};

TEST_F(LaunchedCameras, TheLaunchReplacesTheStateWithTheModelsCamerasAndTheSystemCameraPose) {
    // The model has one camera, so there is exactly one key, and it starts out active.
    EXPECT_EQ(state().scene_cameras, (std::map<SceneCameraKey, bool>{{{0, 0}, true}}));
    EXPECT_TRUE(state().system_active);
    EXPECT_FALSE(state().main_camera.has_value());
    // The pose event confirms the service's system camera pose.
    ASSERT_TRUE(sync_until(app, [&] {
        // The client starts with the origin, so any other position must have come from the
        // service.
        const auto& p = state().system_position;
        return p[0] != 0 || p[1] != 0 || p[2] != 0;
    }));
}

TEST_F(LaunchedCameras, TheServiceReportsAPoseSetOnTheSystemCameraWithAUnitRotation) {
    // A quarter turn about z: sin 45° and cos 45° are both the root of 0.5, and 0.5 + 0.5 gives a
    // unit quaternion.
    const float s = std::sqrt(0.5f);
    app.set_system_camera_pose(std::array<float, 3>{1, 2, 3}, std::array<float, 4>{0, 0, s, s});
    // The call above already wrote 1, 2, 3 into the client's state. Clearing it makes sure that
    // the match below comes from the service's report.
    state().system_position = {0, 0, 0};
    ASSERT_TRUE(sync_until(app, [&] { return state().system_position == std::array<float, 3>{1, 2, 3}; }));
    const auto& q = state().system_rotation;
    EXPECT_NEAR(q[2], s, 1e-5);
    EXPECT_NEAR(q[3], s, 1e-5);
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-5);
}

TEST_F(LaunchedCameras, AViewPutsTheSystemCameraAtItsDistanceFromTheLookAtPoint) {
    app.set_system_camera_view({1, 0, 0}, 4, -30, 45);
    const auto distance = [&] {
        const auto& p = state().system_position;
        // Measured from the look-at point, which lies at x = 1, and not from the origin.
        return std::hypot(p[0] - 1, p[1], p[2]);
    };
    ASSERT_TRUE(sync_until(app, [&] { return std::abs(distance() - 4.0f) < 1e-3f; })) << distance();
    // Negative elevation: above the point.
    EXPECT_GT(state().system_position[2], 0.0f);
}

TEST_F(LaunchedCameras, DeactivatingAModelCameraReachesTheService) {
    app.set_camera_active(0, 0, false);
    // Reads the component in the service's own world, so this shows that the command was applied
    // there; the last check covers the client's copy.
    const bool enabled = probe<bool>(app, [](rp::World& world) {
        const auto* scene = zirivirid::world_ext::AppWorldHelper(world).get_scene_visualization(0);
        return scene != nullptr && world.get<zirivirid::visual::camera::CameraEnabled>(scene->cameras.at(0))->value;
    });
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(state().scene_cameras.at({0, 0}));
}

}  // namespace
}  // namespace vorrik_render::testing

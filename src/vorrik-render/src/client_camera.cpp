/*
 * Changes and captures cameras from the client side. Setters queue commands that go out with the
 * next sync, and some also update the client's own camera state at once.
 */
#include <vorrik_render/client.hpp>

#include <vorrik_render/camera/camera_commands.hpp>

namespace vorrik_render::client {

void RenderApp::set_main_camera(std::optional<std::size_t> camera) {
    std::optional<camera::SceneCameraKey> key;
    // A plain index refers to scene 0, so 2 becomes the key {0, 2}. No index gives an empty key,
    // which is stored and sent as well.
    if (camera) key = camera::SceneCameraKey{0, *camera};
    states_.expect_mut<camera::CameraStateManager>().main_camera = key;
    states_.expect_mut<command::CommandQueue>().commands.push_back(std::make_unique<camera::ChangeMainCamera>(key));
}

void RenderApp::set_camera_active(std::size_t scene, std::size_t camera, bool active) {
    const camera::SceneCameraKey key{scene, camera};
    // Checked here so that the caller gets the error at once. The set of known cameras comes from
    // the launch reply.
    if (!states_.expect_mut<camera::CameraStateManager>().scene_cameras.contains(key)) {
        throw RenderError::unknown("invalid scene camera index");
    }
    queue_cmd(camera::SetCameraActive(camera::SetCameraActive::Scene{key, active}));
}

void RenderApp::set_system_camera_active(bool active) {
    queue_cmd(camera::SetCameraActive(camera::SetCameraActive::System{active}));
}

void RenderApp::set_system_camera_pose(std::optional<std::array<float, 3>> position, std::optional<std::array<float, 4>> rotation) {
    auto& state = states_.expect_mut<camera::CameraStateManager>();
    // An absent part leaves the stored value alone, and the command carries the same optionals.
    if (position) state.system_position = *position;
    if (rotation) state.system_rotation = *rotation;
    states_.expect_mut<command::CommandQueue>().commands.push_back(std::make_unique<camera::ChangeSystemCameraPose>(position, rotation));
}

void RenderApp::set_system_camera_view(std::array<float, 3> look_at, float distance, float elevation, float azimuth) {
    // Only the command is queued; the stored system position and rotation keep their values.
    states_.expect_mut<command::CommandQueue>().commands.push_back(
        std::make_unique<camera::ChangeSystemCameraView>(look_at, distance, elevation, azimuth));
}

capture::CaptureTask RenderApp::capture_system_camera() {
    // The request is recorded in Captures, which sync_inner handles after sending its frame.
    return states_.expect_mut<capture::Captures>().req_capture(capture::SystemCameraTarget{0});
}

}  // namespace vorrik_render::client

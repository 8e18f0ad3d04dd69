#pragma once

// The client's mirror of the service's cameras: which one is the main
// camera, the system camera's pose and activity, and which model cameras
// exist and are active.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>

namespace render_platform::app {
class World;
}

namespace vorrik_render::camera {

/// A model camera: (scene index, camera index within the scene).
using SceneCameraKey = std::pair<std::size_t, std::size_t>;

struct CameraStateManager {
    /// None: the system camera.
    std::optional<SceneCameraKey> main_camera;
    std::array<float, 3> system_position{0.0f, 0.0f, 0.0f};
    /// x, y, z, w.
    std::array<float, 4> system_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    bool system_active = true;
    /// A pair missing from the map is not a camera of the launched model.
    std::map<SceneCameraKey, bool> scene_cameras;
};

/// On the service: the state a client takes after a launch: every camera
/// of scene 0 active, and the system camera's pose and activity now.
CameraStateManager report_camera_state(render_platform::app::World& world);

}  // namespace vorrik_render::camera

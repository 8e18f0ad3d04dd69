#pragma once

// The camera changes a client sends, and the system camera's pose the
// service reports back.

#include <vorrik_render/camera/camera_state.hpp>
#include <vorrik_render/command.hpp>

#include <array>
#include <optional>
#include <variant>

namespace vorrik_render::camera {

/// Switches the window's main camera; none: the system camera.
struct ChangeMainCamera final : command::SyncCommand {
    explicit ChangeMainCamera(std::optional<SceneCameraKey> camera) : camera(camera) {}
    void apply(render_platform::app::World& world) override;
    std::optional<SceneCameraKey> camera;
};

/// Turns a model camera, or the system camera, on or off; mirrored on the
/// client when queued.
struct SetCameraActive final : command::SyncCommand, command::ClientCommand {
    struct Scene {
        SceneCameraKey camera;
        bool active = true;
    };
    struct System {
        bool active = true;
    };
    explicit SetCameraActive(std::variant<Scene, System> target) : target(target) {}
    void apply(render_platform::app::World& world) override;
    /// The scene camera must be in the state's flags (checked by the caller).
    void apply_to_client(command::ClientStateRegistry& states) const override;
    std::variant<Scene, System> target;
};

/// Moves the system camera; a part left out stays.
struct ChangeSystemCameraPose final : command::SyncCommand {
    ChangeSystemCameraPose(std::optional<std::array<float, 3>> position, std::optional<std::array<float, 4>> rotation)
        : position(position), rotation(rotation) {}
    void apply(render_platform::app::World& world) override;
    std::optional<std::array<float, 3>> position;
    /// x, y, z, w.
    std::optional<std::array<float, 4>> rotation;
};

/// Orbits the system camera around a point (angles in degrees).
struct ChangeSystemCameraView final : command::SyncCommand {
    ChangeSystemCameraView(std::array<float, 3> look_at, float distance, float elevation, float azimuth)
        : look_at(look_at), distance(distance), elevation(elevation), azimuth(azimuth) {}
    void apply(render_platform::app::World& world) override;
    std::array<float, 3> look_at;
    float distance;
    float elevation;
    float azimuth;
};

/// The service's system camera pose; each part present is copied into the
/// client's mirror.
struct SetSystemCameraPose final : command::ServiceEvent {
    SetSystemCameraPose(std::optional<std::array<float, 3>> position, std::optional<std::array<float, 4>> rotation)
        : position(position), rotation(rotation) {}
    void apply(command::ClientStateRegistry& states) override;
    std::optional<std::array<float, 3>> position;
    std::optional<std::array<float, 4>> rotation;
};

/// On the service, once per frame: the pose event when the system camera's
/// global transform changed since the last one sent (rotation normalised),
/// else nothing.
std::unique_ptr<command::ServiceEvent> system_camera_pose_event(render_platform::app::World& world);

}  // namespace vorrik_render::camera

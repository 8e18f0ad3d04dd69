#pragma once

// The pan-orbit camera driver: left-drag orbits the focus (or, in fly mode,
// turns the camera in place), right-drag pans, right button with
// Q/W/E/A/S/D moves the camera, each asking the camera input gate first.
// `apply_orbit_transform` places a camera on an orbit for the application's
// camera set-up too.
//
// Update: "render_toolkit::driver::pan_orbit::set_camera_options" while
// `NavigateSettings::pending_apply`. PostUpdate, in `CameraInputSystemSet`:
// "...::clear_camera_mouse_state" (a button just released), then
// "...::init_cursor_pos" (a button just pressed), "...::camera_controls"
// (a drag recorded).

#include <render_toolkit/driver/orbit_camera.hpp>

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/render/gizmos.hpp>
#include <render_platform/render/projection.hpp>
#include <render_platform/window/input_state.hpp>

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <optional>

namespace render_toolkit::driver::pan_orbit {

enum class NavigateMode : std::uint8_t { Orbit = 0, Fly = 1 };

/// The user's navigation settings (a resource).
struct NavigateSettings {
    /// Copied into the controller's orbit and pan sensitivities.
    float orbit_speed = 1.0f;
    float pan_speed = 1.0f;
    /// World units per frame for Q/W/E/A/S/D, without and with Shift.
    float key_move_speed = 0.1f;
    float key_fast_move_speed = 0.2f;
    NavigateMode mode = NavigateMode::Orbit;
    /// The speeds still have to reach the controller.
    bool pending_apply = true;
};

/// The conversions the field-of-view controls show and take degrees with.
inline constexpr float kDegreesPerRadian = 57.29578f;
inline constexpr float kRadiansPerDegree = 0.01745329f;

/// Limits of the scene camera's field of view, in degrees (a resource).
struct SceneCameraSettings {
    float fov_min_degrees = 10.0f;
    float fov_max_degrees = 120.0f;
};

/// The drag in progress (a resource).
struct CameraMouseState {
    /// Logical pixels at the last step; none when no drag is in progress.
    std::optional<Eigen::Vector2f> last_cursor_pos;
    std::optional<render_platform::window::MouseButton> button;
};

/// Where the camera settings panel is and whether it shows (a resource).
struct CameraPanel {
    std::optional<Eigen::Vector2f> position;
    bool open = false;
};

/// How far from the centre of a ball of radius `extent` a perspective camera
/// of vertical field of view `fov` (radians) stands so that the ball spans
/// its height: a view framed so shows the box inside the ball at about half
/// the picture.
float framing_distance(float extent, float fov);

/// Writes the pose rotated by `yaw` about `axis[1]`, then by `-pitch` about
/// `axis[0]` (radians; the axes are used as they are), at the focus plus
/// that rotation applied to (0, 0, distance), with unit scale. The distance
/// is `radius` for a perspective projection; an orthographic one takes
/// `radius` as its scale and the middle of its depth range as the distance.
void apply_orbit_transform(const Eigen::Vector3f& focus, const std::array<Eigen::Vector3f, 3>& axis,
                           render_platform::app::Transform& transform, render_platform::render::Projection& projection,
                           float yaw, float pitch, float radius);

/// Places the camera at the orbit pose of the controller's targets.
void update_orbit_transform(const OrbitCamera& orbit, render_platform::app::Transform& transform,
                            render_platform::render::Projection& projection);

/// One orbit step of a drag by `delta` logical pixels in a window of
/// `window`'s size, or in fly mode a turn in place.
void orbit(const render_platform::window::WindowState& window, OrbitCamera& orbit, render_platform::app::Transform& transform,
           render_platform::render::Projection& projection, bool fly, const Eigen::Vector2f& delta);

/// One pan step: keyboard motion while one of Q/W/E/A/S/D is held and the
/// keyboard is not refused, otherwise the drag by `delta` over a view of
/// `view_size` logical pixels (nothing without one); then the focus sphere.
void pan(OrbitCamera& orbit, render_platform::app::Transform& transform, render_platform::render::Projection& projection,
         const std::optional<Eigen::Vector2f>& view_size, const render_platform::window::KeyboardInput& keys,
         const NavigateSettings& settings, const Eigen::Vector2f& delta, bool keyboard_refused,
         render_platform::render::Gizmos* gizmos);

class OrbitCameraWrapperPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::driver::pan_orbit

#pragma once

// Ctrl + wheel changes the field of view of the camera under the pointer
// instead of zooming, and no wheel zooms while the gate refuses the pointer:
// the controller's zoom sensitivity is set to 0 for the frame and restored
// after the controller ran. Orthographic cameras keep their projection.
//
// PostUpdate: "render_toolkit::driver::mouse_wheel_fov::mouse_wheel_fov_control"
// in `CameraInputSystemSet`, "...::restore_pan_orbit_zoom_sensitivity" after
// the orbit controller's set.

#include <render_platform/app/entity.hpp>
#include <render_platform/app/plugin.hpp>

#include <optional>
#include <utility>

namespace render_toolkit::driver::mouse_wheel_fov {

/// Degrees of field of view per scroll unit (a resource).
struct MouseWheelFovConfig {
    float step_degrees = 2.0f;
};

/// The zoom sensitivity taken from a camera's controller this frame (a resource).
struct OrbitZoomSensitivityBackup {
    std::optional<std::pair<render_platform::app::Entity, float>> saved;
};

class MouseWheelFovPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::driver::mouse_wheel_fov

#pragma once

// The orbit camera controller's component on a camera: a focus point, a yaw,
// a pitch and a radius, each as a current value and a target that the
// controller (orbit_controller.hpp) eases towards.

#include <Eigen/Core>

#include <array>
#include <optional>

namespace render_toolkit::driver::pan_orbit {

struct OrbitCamera {
    Eigen::Vector3f focus = Eigen::Vector3f::Zero();
    /// Radians. Current values are empty until the controller initialises them.
    std::optional<float> yaw;
    std::optional<float> pitch;
    std::optional<float> radius;

    Eigen::Vector3f target_focus = Eigen::Vector3f::Zero();
    float target_yaw = 0.0f;
    float target_pitch = 0.0f;
    float target_radius = 1.0f;

    /// The orbit basis: the pitch axis, the yaw axis, and the third axis.
    std::array<Eigen::Vector3f, 3> axis{Eigen::Vector3f::UnitX(), Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitZ()};

    /// Scale the drivers' orbit and pan steps and the controller's wheel zoom.
    float orbit_sensitivity = 1.0f;
    float pan_sensitivity = 1.0f;
    float zoom_sensitivity = 1.0f;

    /// The camera's up vector points away from the yaw axis; drags then turn
    /// the yaw the other way. Kept by the controller.
    bool is_upside_down = false;
    /// A switched-off controller neither eases nor takes input.
    bool enabled = true;
    bool initialized = false;
    /// Recompute the camera's transform on the next update even without input.
    bool force_update = false;
};

}  // namespace render_toolkit::driver::pan_orbit

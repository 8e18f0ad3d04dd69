#pragma once

// The orbit camera controller: every post-update it moves each enabled
// `OrbitCamera`'s current focus, yaw, pitch and radius part of the way to
// their targets and places the camera on that orbit (`apply_orbit_transform`).
// Each update keeps `kOrbitSmoothing` of the remaining difference, so a jump
// of the targets is 90 % done after five updates; values within
// `kOrbitSnap` of their target take it. The wheel zooms the camera under the
// pointer: each scroll unit scales the target radius by 1 - 0.2 x the zoom
// sensitivity (0.05 at least).
//
// PostUpdate, in `OrbitCameraSystemSet`:
// "render_toolkit::driver::orbit_controller::orbit_camera_update".

#include <render_platform/app/entity.hpp>
#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

#include <Eigen/Core>

#include <optional>
#include <string_view>

namespace render_toolkit::driver::orbit_controller {

inline constexpr std::string_view OrbitCameraSystemSet = "render_toolkit::driver::orbit_controller::OrbitCameraSystemSet";

/// The fraction of the way to the target that one update leaves.
inline constexpr float kOrbitSmoothing = 0.6f;
inline constexpr float kOrbitSnap = 1e-4f;
/// The part of the radius one scroll unit zooms at sensitivity 1.
inline constexpr float kZoomStep = 0.2f;

/// The camera the pointer works on this frame (a resource): its output's
/// size and the window's, both in logical pixels; `manual` when the
/// application chose it rather than the controller. Empty without one.
struct ActiveCameraData {
    std::optional<render_platform::app::Entity> camera;
    std::optional<Eigen::Vector2f> viewport_size;
    std::optional<Eigen::Vector2f> window_size;
    bool manual = false;
};

class OrbitCameraPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::driver::orbit_controller

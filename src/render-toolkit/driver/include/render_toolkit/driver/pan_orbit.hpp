#pragma once

// Placing a camera on an orbit around a focus point, for the application's
// camera set-up (the orbit controller's record is in orbit_camera.hpp).

#include <render_platform/app/transform.hpp>
#include <render_platform/render/projection.hpp>

#include <Eigen/Core>

#include <array>

namespace render_toolkit::driver::pan_orbit {

/// Writes the pose rotated by `yaw` about `axis[1]`, then by `-pitch` about
/// `axis[0]` (radians), at the focus plus that rotation applied to
/// (0, 0, distance). The distance is `radius` for a perspective projection;
/// an orthographic one takes `radius` as its scale and the middle of its
/// depth range as the distance.
void apply_orbit_transform(const Eigen::Vector3f& focus, const std::array<Eigen::Vector3f, 3>& axis,
                           render_platform::app::Transform& transform, render_platform::render::Projection& projection,
                           float yaw, float pitch, float radius);

}  // namespace render_toolkit::driver::pan_orbit

#pragma once

// Helpers shared by the cylinder testers.

#include "phys_collision/collision_tasks/shape_wide.hpp"

#include "lanes/vec3x4.hpp"

#include <array>

namespace phys_collision::collision_tasks::common {

/// Side-line contacts spread over the shared stretch of two lines while the
/// squared sine of their tilt (against the normal's plane) stays below 0.0004
/// and collapse to the closest point from 0.0225 (a sine of 0.15) on: the
/// end of the ramp and its slope, 1 / (0.0225 − 0.0004).
inline constexpr float kSideSpreadEnd = 0.0225f;
inline constexpr float kSideSpreadSlope = 45.248867f;

/// A cap stays flat on another face while the squared sine of its tilt is
/// below 1e-4, blending to the witness by 4e-4: the slope 1 / (4e-4 − 1e-4).
inline constexpr float kFlatCapStart = 1e-4f;
inline constexpr float kFlatCapEnd = 4e-4f;
inline constexpr float kFlatCapSlope = 3333.3335f;

/// Relative convergence of the minimum-depth search, times the shapes' scale.
inline constexpr float kSearchConvergence = 1e-6f;

/// A point of a cylinder's cap plane: its local x and z.
struct CapPoint {
    lanes::F32x4 x, z;
};

/// Four cap points in the order +x, −x, +z, −z: the rim points, except that
/// the one on the dominant side of `point` becomes `point` itself once the
/// cylinder-frame `normal` tilts 0.81 degrees or more off the axis (blended
/// in between 0.57 and 0.81 degrees).
std::array<CapPoint, 4> generate_interior_points(const CylinderWide& cylinder, const lanes::Vec3x4& normal,
                                                 const lanes::Vec3x4& point);

/// The cylinder presents its cap to a cylinder-frame normal (strictly beyond 45 degrees).
inline lanes::Mask4 presents_cap(lanes::F32x4 axis_component) {
    return lanes::abs(axis_component) > lanes::F32x4::splat(0.70710677f);
}

}  // namespace phys_collision::collision_tasks::common

#pragma once

// Helpers shared by the cylinder testers.

#include "phys_collision/collision_tasks/shape_wide.hpp"

#include "lanes/vec3x4.hpp"

#include <array>

namespace phys_collision::collision_tasks::common {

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

#pragma once

#include <Eigen/Geometry>

#include <cstdint>

namespace phys_geom {

/// The shortest-arc rotation taking +y, the axis of the primitives here, to
/// the scene's up axis (1 y, 2 z, any other value x), along which the
/// low-level model keeps cylinders, capsules, planes and height fields:
/// identity for y, a quarter turn about +x for z, about -z for x.
const Eigen::Quaternionf& shape_axis_rotation(std::uint64_t up_axis);

}  // namespace phys_geom

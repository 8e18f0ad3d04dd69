#pragma once

// A world-space ray against one collider of the low-level model.

#include "phys_raycast/complex_shapes.hpp"
#include "phys_raycast/ray.hpp"

#include "rararerud_core/model/collider.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <optional>

namespace phys_raycast::shape_raycast_ext {

/// The nearest hit of a world `ray` on the collider of `shape` placed at
/// (`rotation`, `translation`) in world space, normal in world space.
/// Cylinders, capsules and planes run along the scene's `up_axis` of the
/// collider frame. The plane always takes rays from below; every other shape
/// honours `skip_inside`. Hull, SDF and height-field colliders read
/// `complex_shapes`; an index without a runtime shape is a miss. Sizes that
/// are not positive, or a hull, SDF or height field without `complex_shapes`,
/// break an invariant of the compiled model (`Panic`).
std::optional<RayHit> ray_cast(const rararerud_core::model::collider::Shape& shape, const ComplexShapes* complex_shapes,
                               const Eigen::Quaternionf& rotation, const Eigen::Vector3f& translation,
                               std::uint64_t up_axis, const Ray& ray, float max_distance, bool skip_inside);

/// `ray_cast` with the ray given as its origin and direction.
std::optional<RayHit> ray_cast_vec(const rararerud_core::model::collider::Shape& shape,
                                   const ComplexShapes* complex_shapes, const Eigen::Quaternionf& rotation,
                                   const Eigen::Vector3f& translation, std::uint64_t up_axis,
                                   const Eigen::Vector3f& origin, const Eigen::Vector3f& direction, float max_distance,
                                   bool skip_inside);

}  // namespace phys_raycast::shape_raycast_ext

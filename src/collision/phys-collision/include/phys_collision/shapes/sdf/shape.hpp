#pragma once

// The collision shape of a mesh cooked into a signed-distance octree.

#include "phys_collision/shapes/sdf/octree.hpp"
#include "phys_collision/shapes/traits.hpp"

#include "phys_geom/aabb3.hpp"

#include <Eigen/Core>

#include <optional>
#include <utility>

namespace phys_collision::shapes::sdf::shape {

using phys_geom::aabb3::Aabb3;

/// A ray hit in the shape's frame: the hit point is origin + distance · direction.
using SdfRayHit = RayHit;

class SdfShape {
public:
    /// `surface_bound` bounds the cooked surface itself; the field's root
    /// bound encloses it with the margin added at cooking time.
    SdfShape(octree::SdfOctreeField field, const Aabb3& surface_bound);

    const octree::SdfOctreeField& field() const { return field_; }
    const Aabb3& surface_bound() const { return surface_bound_; }

    /// The field's root bound, which is the shape's local box.
    const Aabb3& compute_aabb() const { return field_.root_bound(); }

    /// Volume of the root bound, 0 when its extents do not give a positive
    /// product. This is the padded box's volume, not the volume enclosed by the
    /// surface: nothing derives mass from it (SDF colliders take their mass
    /// from their mesh).
    float compute_volume() const { return root_bound_volume_; }

    /// Largest distance from the local origin to a corner of the root bound,
    /// as both the swept radius and the angular expansion.
    std::pair<float, float> max_radius_and_max_angular_expansion() const;

    /// The field's distance inside its domain, the distance to the root bound
    /// outside it (never negative); none where the field cannot answer or the
    /// point is not a number.
    std::optional<float> signed_distance_to_point(const Eigen::Vector3f& point) const;

    /// Inside (true) or outside (false); none when the point lies within
    /// `threshold` of the surface or its distance is unknown.
    std::optional<bool> contains_point_with_threshold(const Eigen::Vector3f& point, float threshold) const;

    /// First crossing of the surface along origin + t · direction for t up to
    /// `max_distance`, found by sphere tracing with bracketing probes. A ray
    /// starting deep inside hits at 0 against its direction, or not at all
    /// when `skip_start_inside` is set. Field failures end the cast without a hit.
    std::optional<SdfRayHit> raycast(const Eigen::Vector3f& origin, const Eigen::Vector3f& direction,
                                     float max_distance, bool skip_start_inside) const;
    /// The same cast as the shape container asks it.
    std::optional<RayHit> raycast(const Ray& ray) const;

private:
    octree::SdfOctreeField field_;
    Aabb3 surface_bound_;
    float root_bound_volume_;
};

}  // namespace phys_collision::shapes::sdf::shape

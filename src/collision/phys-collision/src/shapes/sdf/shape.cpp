/*
 * Answers point queries for a shape stored as an octree distance field. signed_distance_to_point
 * asks the field first and falls back to the root box when the point lies outside the domain, and
 * the containment test builds on that result. An empty optional means that no answer could be
 * given, so a caller must not read it as "outside".
 */
#include "phys_collision/shapes/sdf/shape.hpp"

#include <algorithm>
#include <cmath>

namespace phys_collision::shapes::sdf::shape {
namespace {

float box_volume(const Aabb3& box) {
    const Eigen::Vector3f extent = box.max - box.min;
    const float volume = extent.x() * extent.y() * extent.z();
    // A NaN product fails the comparison too and becomes 0.
    return volume >= 0.0f ? volume : 0.0f;
}

float distance_to_box(const Aabb3& box, const Eigen::Vector3f& point) {
    // With min below max, at most one difference per axis is positive: for a box from -1 to 1, x =
    // 3 gives max(-4, 2) = 2. Inside the box all three clamp to 0.
    const Eigen::Vector3f outside = (box.min - point).cwiseMax(point - box.max).cwiseMax(0.0f);
    return outside.norm();
}

}  // namespace

SdfShape::SdfShape(octree::SdfOctreeField field, const Aabb3& surface_bound)
    : field_(std::move(field)), surface_bound_(surface_bound), root_bound_volume_(box_volume(field_.root_bound())) {}

std::pair<float, float> SdfShape::max_radius_and_max_angular_expansion() const {
    const Aabb3& bound = field_.root_bound();
    float radius = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const Eigen::Vector3f p((corner & 4) ? bound.max.x() : bound.min.x(),
                                (corner & 2) ? bound.max.y() : bound.min.y(),
                                (corner & 1) ? bound.max.z() : bound.min.z());
        // The point of a box farthest from the origin is a corner, so eight norms are enough.
        radius = std::max(radius, p.norm());
    }
    return {radius, radius};
}

std::optional<float> SdfShape::signed_distance_to_point(const Eigen::Vector3f& point) const {
    if (point.hasNaN()) return std::nullopt;
    const SdfDistanceResult result = field_.signed_distance(point);
    if (const float* distance = std::get_if<float>(&result)) return *distance;
    if (std::get<SdfQueryError>(result) == SdfQueryError::OutsideDomain) {
        return distance_to_box(field_.root_bound(), point);
    }
    return std::nullopt;
}

std::optional<bool> SdfShape::contains_point_with_threshold(const Eigen::Vector3f& point, float threshold) const {
    const std::optional<float> distance = signed_distance_to_point(point);
    // Within the threshold the side is left undecided: at 0.1, a distance of -0.05 gives no answer
    // and -0.3 gives true.
    if (!distance || threshold >= std::abs(*distance)) return std::nullopt;
    return *distance < 0.0f;
}

std::optional<RayHit> SdfShape::raycast(const Ray& ray) const {
    return raycast(ray.origin, ray.direction, ray.max_distance, ray.solid != 0);
}

}  // namespace phys_collision::shapes::sdf::shape

/*
 * Solves a ray against a cylinder around the y axis as a*t² + 2*b*t + c = 0. The quadratic is set
 * up from the moved start, so its roots count from there and shift is added back for distances.
 */
#include "hit.hpp"

#include <algorithm>
#include <cmath>

namespace phys_raycast::shapes::detail {

AxialRay::AxialRay(const Ray& ray, float bound, float radius) {
    const Eigen::Vector3f& d = ray.direction;
    // Never moved backwards: an origin near the shape stays where it is.
    shift = std::max(-ray.origin.dot(d) - bound, 0.0f);
    start = ray.origin + shift * d;
    a = d.x() * d.x() + d.z() * d.z();
    b = start.x() * d.x() + start.z() * d.z();
    c = start.x() * start.x() + start.z() * start.z() - radius * radius;
}

std::optional<float> AxialRay::entry() const {
    const float disc = b * b - a * c;
    // The line stays farther from the axis than the radius.
    if (disc < 0.0f) return std::nullopt;
    return (-b - std::sqrt(disc)) / a;
}

std::optional<RayHit> AxialRay::side_hit(const Eigen::Vector3f& direction, float entry, float max_distance,
                                         bool skip_inside) const {
    // The same as shift + entry < 0.
    if (-shift > entry) return inside_hit(direction, max_distance, skip_inside);
    const Eigen::Vector3f q = start + entry * direction;
    return hit_within(shift + entry, Eigen::Vector3f(q.x(), 0.0f, q.z()), max_distance);
}

}  // namespace phys_raycast::shapes::detail

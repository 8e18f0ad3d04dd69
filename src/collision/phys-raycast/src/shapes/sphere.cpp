/*
 * Solves a ray against a sphere from a start moved forward along the ray, and adds the shift back
 * so distances count from the original origin. Spheres at the origin and the capsule's hemispheres
 * share the same solution.
 */
#include "phys_raycast/shapes/sphere.hpp"

#include "hit.hpp"

#include <algorithm>
#include <cmath>

namespace phys_raycast::shapes {

namespace detail {

std::optional<RayHit> shifted_sphere(const Eigen::Vector3f& start, const Eigen::Vector3f& direction, float shift,
                                     const Eigen::Vector3f& centre, float radius, float max_distance,
                                     bool skip_inside) {
    const Eigen::Vector3f m = start - centre;
    const float b = m.dot(direction);
    const float c = m.squaredNorm() - radius * radius;
    // Without this, a sphere wholly behind the start would give a negative t and pass for an
    // inside hit.
    if (b > 0.0f && c > 0.0f) return std::nullopt;
    // Takes the direction as unit length, so no leading coefficient appears.
    const float disc = b * b - c;
    if (disc < 0.0f) return std::nullopt;
    const float t = -b - std::sqrt(disc);
    if (shift + t < 0.0f) return inside_hit(direction, max_distance, skip_inside);
    // The normal from the moved start, which lies near the sphere, keeps its
    // precision for far-away origins.
    return hit_within(shift + t, m + t * direction, max_distance);
}

}  // namespace detail

std::optional<RayHit> raycast(const phys_geom::shape::Sphere& shape, const Ray& ray, float max_distance,
                              bool skip_inside) {
    if (!detail::castable(ray)) return std::nullopt;
    // From y = -10 going up at radius 1 the shift is 9.
    const float shift = std::max(-ray.origin.dot(ray.direction) - shape.radius, 0.0f);
    return detail::shifted_sphere(ray.origin + shift * ray.direction, ray.direction, shift, Eigen::Vector3f::Zero(),
                                  shape.radius, max_distance, skip_inside);
}

}  // namespace phys_raycast::shapes

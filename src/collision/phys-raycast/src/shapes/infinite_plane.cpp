/*
 * Casts a ray at the plane y = 0, which can be hit from both sides unless skip_inside drops hits
 * from below.
 */
#include "phys_raycast/shapes/infinite_plane.hpp"

#include "hit.hpp"

#include <cmath>

namespace phys_raycast::shapes {

std::optional<RayHit> raycast(const phys_geom::shape::InfinitePlane&, const Ray& ray, float max_distance,
                              bool skip_inside) {
    if (!detail::castable(ray)) return std::nullopt;
    constexpr float kOnPlane = 1.1920929e-7f;
    const Eigen::Vector3f up = Eigen::Vector3f::UnitY();
    const float h = ray.origin.y();
    const float dy = ray.direction.y();
    // Comes before the parallel test, so a level ray starting on the plane still hits.
    if (!skip_inside && std::abs(h) <= kOnPlane && 0.0f <= max_distance) return RayHit{0.0f, up};
    if (std::abs(dy) < kOnPlane) return std::nullopt;
    // From h = 2 with dy = -0.5, t is 4.
    const float t = -h / dy;
    if (!(t > 0.0f && t <= max_distance)) return std::nullopt;
    if (h > 0.0f) return RayHit{t, up};
    if (skip_inside) return std::nullopt;
    return RayHit{t, -up};
}

}  // namespace phys_raycast::shapes

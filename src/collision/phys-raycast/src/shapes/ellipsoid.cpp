#include "phys_raycast/shapes/ellipsoid.hpp"

#include "hit.hpp"

#include <algorithm>
#include <cmath>

namespace phys_raycast::shapes {

std::optional<RayHit> raycast(const phys_geom::shape::Ellipsoid& shape, const Ray& ray, float max_distance,
                              bool skip_inside) {
    if (!detail::castable(ray)) return std::nullopt;
    const Eigen::Vector3f& axes = shape.semi_axes;
    const Eigen::Vector3f& d = ray.direction;
    // Moving a far origin forward to the sphere around the ellipsoid keeps the
    // quadratic's terms of the size of the ellipsoid; nothing lies before it.
    const float shift = std::max(-ray.origin.dot(d) - axes.maxCoeff(), 0.0f);
    const Eigen::Vector3f start = ray.origin + shift * d;

    // In the frame where the ellipsoid is the unit sphere the ray keeps its parameter.
    const Eigen::Vector3f o = start.cwiseQuotient(axes);
    const Eigen::Vector3f v = d.cwiseQuotient(axes);
    const float a = v.squaredNorm();
    const float b = o.dot(v);
    const float c = o.squaredNorm() - 1.0f;
    const float disc = b * b - a * c;
    if (disc < 0.0f) return std::nullopt;
    const float root = std::sqrt(disc);
    const float t1 = (-b - root) / a;
    if (shift + t1 < 0.0f) {
        if (shift + (root - b) / a < 0.0f) return std::nullopt;
        return detail::inside_hit(d, max_distance, skip_inside);
    }
    const Eigen::Vector3f q = start + t1 * d;
    return detail::hit_within(shift + t1, q.cwiseQuotient(axes.cwiseProduct(axes)), max_distance);
}

}  // namespace phys_raycast::shapes

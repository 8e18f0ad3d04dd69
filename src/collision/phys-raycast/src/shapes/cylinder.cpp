#include "phys_raycast/shapes/cylinder.hpp"

#include "hit.hpp"

#include <cmath>

namespace phys_raycast::shapes {

std::optional<RayHit> raycast(const phys_geom::shape::Cylinder& shape, const Ray& ray, float max_distance,
                              bool skip_inside) {
    if (!detail::castable(ray)) return std::nullopt;
    const float h = shape.half_height;
    const float r = shape.radius;
    const Eigen::Vector3f& d = ray.direction;
    const detail::AxialRay axial(ray, h + r, r);
    if (axial.receding()) return std::nullopt;

    // The cap in the plane y = cap_y.
    const auto cap = [&](float cap_y) -> std::optional<RayHit> {
        const Eigen::Vector3f& p = axial.start;
        if (std::abs(p.y()) > h && d.y() * p.y() >= 0.0f) return std::nullopt;
        // A ray level with the caps never reaches one.
        if (d.y() == 0.0f) return std::nullopt;
        const float t = (cap_y - p.y()) / d.y();
        const Eigen::Vector3f q = p + t * d;
        if (q.x() * q.x() + q.z() * q.z() > r * r) return std::nullopt;
        // A cap behind the origin: the ray runs along the side, outside.
        if (axial.shift + t < 0.0f) return std::nullopt;
        return detail::hit_within(axial.shift + t, Eigen::Vector3f(0.0f, d.y() < 0.0f ? 1.0f : -1.0f, 0.0f),
                                  max_distance);
    };
    if (axial.crosses_axis()) return axial.side_or_end(d, h, max_distance, skip_inside, cap);
    const float y = axial.start.y();
    if (axial.c < 0.0f && -h <= y && y <= h) return detail::inside_hit(d, max_distance, skip_inside);
    return cap(d.y() > 0.0f ? -h : h);
}

}  // namespace phys_raycast::shapes

/*
 * Casts a ray at a capsule along the y axis: rays crossing the axis try the side first and pass to
 * a hemisphere when they enter beyond ±h. Parallel rays go straight to the hemisphere on the
 * start's side.
 */
#include "phys_raycast/shapes/capsule.hpp"

#include "hit.hpp"

namespace phys_raycast::shapes {

std::optional<RayHit> raycast(const phys_geom::shape::Capsule& shape, const Ray& ray, float max_distance,
                              bool skip_inside) {
    if (!detail::castable(ray)) return std::nullopt;
    const float h = shape.half_height;
    const float r = shape.radius;
    const Eigen::Vector3f& d = ray.direction;
    const detail::AxialRay axial(ray, h + r, r);
    if (axial.receding()) return std::nullopt;

    const auto hemisphere = [&](float centre_y) {
        return detail::shifted_sphere(axial.start, d, axial.shift, Eigen::Vector3f(0.0f, centre_y, 0.0f), r,
                                      max_distance, skip_inside);
    };
    if (axial.crosses_axis()) return axial.side_or_end(d, h, max_distance, skip_inside, hemisphere);
    const float y = axial.start.y();
    // With h = 1 and r = 0.5, a start at y = 0 is inside yet outside both spheres.
    if (axial.c < 0.0f && h > 0.0f && -h < y && y < h) return detail::inside_hit(d, max_distance, skip_inside);
    return hemisphere(y > 0.0f ? h : -h);
}

}  // namespace phys_raycast::shapes

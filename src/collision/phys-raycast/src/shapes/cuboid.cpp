/*
 * Casts a ray at a box centred on the origin by intersecting it with the three pairs of face
 * planes, then builds the normal from the axis entered last.
 */
#include "phys_raycast/shapes/cuboid.hpp"

#include "hit.hpp"

#include "phys_geom/ray_slabs.hpp"

namespace phys_raycast::shapes {

std::optional<RayHit> raycast(const phys_geom::shape::Cuboid& shape, const Ray& ray, float max_distance,
                              bool skip_inside) {
    if (!detail::castable(ray)) return std::nullopt;
    namespace slabs = phys_geom::ray_slabs;
    const Eigen::Vector3f& d = ray.direction;
    const slabs::RaySlabs span = slabs::ray_slabs(phys_geom::aabb3::Aabb3{-shape.half_extents, shape.half_extents},
                                                  ray.origin, slabs::inverse_direction(d));
    if (!span.meets_within(max_distance)) return std::nullopt;
    if (span.t_near <= 0.0f) return detail::inside_hit(d, max_distance, skip_inside);

    // Through an edge or corner the first axis in x, y, z order names the face.
    const int axis = span.entry_axis();
    Eigen::Vector3f normal = Eigen::Vector3f::Zero();
    // The entered face looks against the ray: moving towards +x enters at -x, with normal (-1, 0,
    // 0).
    normal[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
    return RayHit{span.t_near, normal};
}

}  // namespace phys_raycast::shapes

#include "phys_raycast/shapes/cuboid.hpp"

#include "hit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace phys_raycast::shapes {

std::optional<RayHit> raycast(const phys_geom::shape::Cuboid& shape, const Ray& ray, float max_distance,
                              bool skip_inside) {
    if (!detail::castable(ray)) return std::nullopt;
    const Eigen::Vector3f& o = ray.origin;
    const Eigen::Vector3f& d = ray.direction;
    const Eigen::Vector3f& half = shape.half_extents;

    // Slabs; a zero direction component counts as +1e-15.
    Eigen::Vector3f near;
    float t_near = -std::numeric_limits<float>::infinity();
    float t_far = std::numeric_limits<float>::infinity();
    for (int k = 0; k < 3; ++k) {
        const float inverse = (d[k] < 0.0f ? -1.0f : 1.0f) / std::max(std::abs(d[k]), 1e-15f);
        const float t1 = (-half[k] - o[k]) * inverse;
        const float t2 = (half[k] - o[k]) * inverse;
        near[k] = std::min(t1, t2);
        t_near = std::max(t_near, near[k]);
        t_far = std::min(t_far, std::max(t1, t2));
    }
    if (!(std::min(max_distance, t_far) >= std::max(t_near, 0.0f))) return std::nullopt;
    if (t_near <= 0.0f) return detail::inside_hit(d, max_distance, skip_inside);

    // Through an edge or corner the first axis in x, y, z order names the face.
    int axis = 0;
    while (near[axis] != t_near) ++axis;
    Eigen::Vector3f normal = Eigen::Vector3f::Zero();
    normal[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
    return RayHit{t_near, normal};
}

}  // namespace phys_raycast::shapes

#pragma once

// The slab test of a ray against an axis-aligned box, which every ray test
// against a box shares.

#include "phys_geom/aabb3.hpp"

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <limits>

namespace phys_geom::ray_slabs {

/// Per axis sign(d) / max(|d|, 1e-15), the sign of 0 being +: a direction
/// level with a slab gives a huge but finite parameter, never a division by
/// zero. Formed once per ray when it meets many boxes.
inline Eigen::Vector3f inverse_direction(const Eigen::Vector3f& direction) {
    Eigen::Vector3f inverse;
    for (int k = 0; k < 3; ++k) {
        inverse[k] = (direction[k] < 0.0f ? -1.0f : 1.0f) / std::max(std::abs(direction[k]), 1e-15f);
    }
    return inverse;
}

/// Where origin + t · direction crosses the slabs of a box.
struct RaySlabs {
    /// Per axis the entry into that axis's slab.
    Eigen::Vector3f near;
    /// The last entry: negative when the origin lies inside the box.
    float t_near;
    /// The first exit.
    float t_far;

    /// The ray meets the box within [0, max_distance], both ends inclusive;
    /// a NaN maximum meets nothing.
    bool meets_within(float max_distance) const { return std::min(max_distance, t_far) >= std::max(t_near, 0.0f); }

    /// The first of x, y, z whose entry is `t_near`: the face the ray enters through.
    int entry_axis() const {
        if (near.x() == t_near) return 0;
        if (near.y() == t_near) return 1;
        return 2;
    }
};

inline RaySlabs ray_slabs(const aabb3::Aabb3& box, const Eigen::Vector3f& origin,
                          const Eigen::Vector3f& inverse_direction) {
    RaySlabs slabs{Eigen::Vector3f::Zero(), -std::numeric_limits<float>::infinity(),
                   std::numeric_limits<float>::infinity()};
    for (int k = 0; k < 3; ++k) {
        const float t1 = (box.min[k] - origin[k]) * inverse_direction[k];
        const float t2 = (box.max[k] - origin[k]) * inverse_direction[k];
        slabs.near[k] = std::min(t1, t2);
        slabs.t_near = std::max(slabs.t_near, slabs.near[k]);
        slabs.t_far = std::min(slabs.t_far, std::max(t1, t2));
    }
    return slabs;
}

}  // namespace phys_geom::ray_slabs

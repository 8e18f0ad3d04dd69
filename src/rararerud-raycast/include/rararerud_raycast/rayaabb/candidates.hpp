#pragma once

// The colliders whose bounds a ray meets, each with the distance at which
// the ray enters its bound: what the exact shape tests then run on.

#include "phys_geom/aabb3.hpp"
#include "phys_geom/ray_slabs.hpp"

#include <Eigen/Core>

#include <cstdint>
#include <vector>

namespace rararerud_raycast::rayaabb {

/// A ray (unit direction) up to `max_distance`, with its inverse direction
/// formed once for every box it meets.
struct AabbRay {
    Eigen::Vector3f origin;
    Eigen::Vector3f direction;
    float max_distance;
    Eigen::Vector3f inverse;

    AabbRay(const Eigen::Vector3f& origin, const Eigen::Vector3f& direction, float max_distance)
        : origin(origin),
          direction(direction),
          max_distance(max_distance),
          inverse(phys_geom::ray_slabs::inverse_direction(direction)) {}
};

struct Candidate {
    std::uint64_t collider = 0;
    /// Where the ray enters the collider's box: negative when the origin lies
    /// inside it; for an infinite collider the distance to its plane.
    float entry = 0.0f;
};

/// Candidates in gathering order; a collider may appear more than once.
/// Pooled per thread and cleared before each cast.
struct RaycastCandidates {
    std::vector<Candidate> list;

    void reset() { list.clear(); }
};

/// Appends `collider` when `ray` meets `box` within its maximum distance.
inline void append_if_met(const AabbRay& ray, const phys_geom::aabb3::Aabb3& box, std::uint64_t collider,
                          RaycastCandidates& out) {
    const phys_geom::ray_slabs::RaySlabs slabs = phys_geom::ray_slabs::ray_slabs(box, ray.origin, ray.inverse);
    if (slabs.meets_within(ray.max_distance)) out.list.push_back({collider, slabs.t_near});
}

}  // namespace rararerud_raycast::rayaabb

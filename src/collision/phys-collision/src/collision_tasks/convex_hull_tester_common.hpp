#pragma once

// Pieces every hull tester shares: poses into the hull working frame and
// the settings the minimum-depth search gets.

#include "phys_collision/collision_tasks/candidate_reducer.hpp"
#include "phys_collision/collision_tasks/tootbird.hpp"

#include "lanes/vec3x4.hpp"

#include <Eigen/Core>

#include <cstddef>
#include <utility>

namespace phys_collision::collision_tasks::hull_common {

/// v / |v| where |v| is above 1e-8, else (0, 1, 0).
inline lanes::Vec3x4 unit_or_up(const lanes::Vec3x4& v) {
    const lanes::F32x4 length = lanes::length(v);
    const lanes::Vec3x4 up{lanes::F32x4(), lanes::F32x4::splat(1.0f), lanes::F32x4()};
    return lanes::select(lanes::F32x4::splat(1e-8f) < length, v * (lanes::F32x4::splat(1.0f) / length), up);
}

/// mᵀ·n: the columns of n expressed in m's axes.
inline lanes::Mat3x4 transpose_mul(const lanes::Mat3x4& m, const lanes::Mat3x4& n) {
    return {m.transpose_mul(n.c0), m.transpose_mul(n.c1), m.transpose_mul(n.c2)};
}

inline Eigen::Matrix3f lane_matrix(const lanes::Mat3x4& m, int lane) {
    Eigen::Matrix3f out;
    out << m.c0.lane(lane), m.c1.lane(lane), m.c2.lane(lane);
    return out;
}

/// The branch-free orthonormal basis (Duff et al. 2017) of a unit normal,
/// as (first, second) with first × second = normal.
inline std::pair<Eigen::Vector3f, Eigen::Vector3f> orthonormal_basis(const Eigen::Vector3f& n) {
    const float sign = n.z() < 0.0f ? -1.0f : 1.0f;
    const float a = -1.0f / (sign + n.z());
    const float b = n.x() * n.y() * a;
    return {{1.0f + sign * n.x() * n.x() * a, sign * b, -sign * n.x()}, {b, sign + n.y() * n.y() * a, -n.y()}};
}

/// Appends `point` by its coordinates in `frame`'s plane.
inline void push_point(CandidateList& list, const FaceFrame& frame, const Eigen::Vector3f& point,
                       std::uint32_t feature_id) {
    const Eigen::Vector3f local = point - frame.origin;
    list.push_back({frame.axis_u.dot(local), frame.axis_v.dot(local), feature_id, 0.0f});
}

/// Lanes whose picked hull face is too steep to the normal get one contact,
/// at the search's witness moved back by the depth along the world normal:
/// slot 0 flagged (the lanes touch), slots 1 to 3 cleared.
/// `offset` is B's position from A's, `rotation_b` and `shift` the hull's
/// rotation and shift, `normal` the world normal.
inline void write_witness_contacts(Convex4ContactManifoldWide& out, const bool (&fallback)[4],
                                   const lanes::Vec3x4& offset, const lanes::Mat3x4& rotation_b,
                                   const lanes::Vec3x4& shift, const lanes::Vec3x4& normal,
                                   const tootbird::MinimumDepthResult& found) {
    const lanes::F32x4& depth = found.depth;
    const lanes::Vec3x4 witness_offset = offset + rotation_b * (found.witness_on_a + shift) - normal * depth;
    for (int k = 0; k < 4; ++k) {
        if (!fallback[k]) continue;
        out.offsets[0].set_lane(k, witness_offset.lane(k));
        out.depths[0].set_lane(k, depth.lane(k));
        out.feature_ids[0].set_lane(k, 0);
        const lanes::Mask4 lane = lanes::Mask4::from_lanes(k == 0, k == 1, k == 2, k == 3);
        out.flags[0] = out.flags[0] | lane;
        for (std::size_t slot = 1; slot < 4; ++slot) out.flags[slot] = and_not(out.flags[slot], lane);
    }
}

/// The search settings every hull tester starts from: no stall test, unused
/// lanes inactive, separation at −margin, 25 iterations.
inline tootbird::MinimumDepthConfig search_config(const lanes::F32x4& margin, std::size_t pair_count,
                                                  lanes::F32x4 tolerance, const shapes::ShapeContainer& container,
                                                  bool damped) {
    tootbird::MinimumDepthConfig config;
    config.inactive_lanes = ~lanes::Mask4::first_lanes(pair_count);
    config.minimum_depth_threshold = -margin;
    config.convergence_threshold = tolerance;
    config.max_iterations = 25;
    config.shape_container = &container;
    config.extrapolate_normal = damped;
    return config;
}

}  // namespace phys_collision::collision_tasks::hull_common

#pragma once

// Pieces every hull tester shares: poses into the hull working frame and
// the settings the minimum-depth search gets.

#include "phys_collision/collision_tasks/tootbird.hpp"

#include "lanes/vec3x4.hpp"

#include <Eigen/Core>

#include <cstddef>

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

#pragma once

#include "phys_inertia/diagonalize.hpp"
#include "phys_inertia/inertia.hpp"

#include <cmath>

namespace phys_inertia::detail {

/// Rotations closer to the identity than this angle are dropped.
constexpr float kNegligibleAngle = 0.0028471446f;

inline std::optional<Eigen::Quaternionf> principal_rotation(const Eigen::Quaternionf& q) {
    // |w| can round to just above 1 after normalising; acos would give NaN there.
    if (2.0f * std::acos(std::fmin(std::abs(q.w()), 1.0f)) < kNegligibleAngle) return std::nullopt;
    return q;
}

inline std::optional<Eigen::Vector3f> significant_center(const Eigen::Vector3f& c, float threshold) {
    if (std::abs(c.x()) < threshold && std::abs(c.y()) < threshold && std::abs(c.z()) < threshold) return std::nullopt;
    return c;
}

/// |c|^2 E - c c^T: the parallel-axis term per unit mass.
inline Eigen::Matrix3f parallel_axis(const Eigen::Vector3f& c) {
    return c.squaredNorm() * Eigen::Matrix3f::Identity() - c * c.transpose();
}

}  // namespace phys_inertia::detail

#pragma once

#include "rararerud_broadphase/broad_phase/execute.hpp"

#include <Eigen/Core>

namespace rararerud_broadphase::broad_phase {

/// An infinite collider's plane and broad-phase margin.
struct PlaneBound {
    Eigen::Vector3f normal;
    /// normal · (a point of the plane).
    float offset;
    float margin;

    /// Whether `box` comes within the margin above the plane or reaches below it.
    bool reaches(const Aabb3& box) const { return height_above_plane(box, normal, offset) <= margin; }
};

/// The plane of infinite collider `p`: the world rotation's up-axis column
/// through its world position. An internal error when either of its bound
/// records is not of the infinite kind.
PlaneBound plane_bound(const SolveContext& ctx, std::uint64_t p);

}  // namespace rararerud_broadphase::broad_phase

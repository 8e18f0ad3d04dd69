#pragma once

// Times a joint path under per-coordinate velocity and acceleration limits,
// moving linearly between waypoints.

#include "motion_planner/path.hpp"
#include "motion_planner/state_space.hpp"
#include "motion_planner/trajectory.hpp"

#include <vector>

namespace motion_planner {

/// A limit ≤ 0 or NaN disables that limit for its coordinate.
struct TimeParameterizer {
    std::vector<float> max_velocities;
    std::vector<float> max_accelerations;

    static TimeParameterizer with_default_limits(std::size_t n) { return with_uniform_limits(n, 2.0f, 10.0f); }
    static TimeParameterizer with_uniform_limits(std::size_t n, float v, float a) {
        return {std::vector<float>(n, v), std::vector<float>(n, a)};
    }

    /// Segment time max(Δ/v, √(2Δ/a)) over the coordinates; waypoints that do
    /// not advance time merge into their neighbour.
    JointTrajectory parameterize(const JointPath& path, const JointSpace& space) const;
};

}  // namespace motion_planner

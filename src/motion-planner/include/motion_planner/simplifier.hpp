#pragma once

// Random shortcutting: two waypoints that are not neighbours and see each
// other along a collision-free straight motion lose every waypoint between.

#include "motion_planner/motion_check.hpp"
#include "motion_planner/path.hpp"
#include "motion_planner/state_space.hpp"

#include <cstdint>
#include <vector>

namespace motion_planner {

struct SimplifyReport {
    std::size_t waypoints_before = 0;
    std::size_t waypoints_after = 0;
    std::size_t shortcuts_applied = 0;
    float length_before = 0.0f;
    float length_after = 0.0f;
};

struct PathSimplifier {
    std::uint64_t max_iterations = 100;
    std::uint64_t seed = 42;
    float motion_resolution = 0.05f;

    /// Shortens `path` in place; checker errors end the call (the path may
    /// already be shorter).
    SimplifyReport simplify(JointPath& path, const JointSpace& space, ConfigurationChecker& checker,
                            std::vector<float>& motion_scratch) const;
};

}  // namespace motion_planner

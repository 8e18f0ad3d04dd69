/*
 * Shortens a joint path by trying random pairs of waypoints and dropping what lies between them
 * when the straight motion is free. The generator starts from the same seed on each call, and
 * failed attempts also use up the iteration budget.
 */
#include "motion_planner/simplifier.hpp"

#include "motion_planner/error.hpp"
#include "motion_planner/random.hpp"

namespace motion_planner {

SimplifyReport PathSimplifier::simplify(JointPath& path, const JointSpace& space, ConfigurationChecker& checker,
                                        std::vector<float>& motion_scratch) const {
    if (checker.dof_count() != space.size()) throw CollisionCheckerError::state_mismatch();
    const float length_before = path.length(space);
    const std::size_t before = path.size();
    if (path.dim() == 0 || before <= 2) return {before, before, 0, length_before, length_before};

    Xoshiro256pp rng(seed);
    std::size_t shortcuts = 0;
    for (std::uint64_t remaining = max_iterations; path.size() > 2 && remaining > 0; --remaining) {
        const std::size_t n = path.size();
        const std::size_t i = rng.uniform(0, n - 2);
        // Starting at i + 2 leaves at least one waypoint to remove. With n = 3 the only choice is
        // i = 0, j = 2.
        const std::size_t j = rng.uniform(i + 2, n);
        if (check_motion(checker, path.waypoint(i), path.waypoint(j), motion_resolution, space, motion_scratch).free) {
            path.erase(i + 1, j);
            ++shortcuts;
        }
    }
    return {before, path.size(), shortcuts, length_before, path.length(space)};
}

}  // namespace motion_planner

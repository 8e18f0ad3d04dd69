#include "motion_planner/motion_check.hpp"

#include "motion_planner/error.hpp"

#include <cmath>
#include <limits>

namespace motion_planner {

MotionCheck check_motion(ConfigurationChecker& checker, std::span<const float> from, std::span<const float> to,
                         float resolution, const JointSpace& space, std::vector<float>& scratch) {
    if (from.size() != checker.dof_count()) {
        throw CollisionCheckerError::dof_length_mismatch(checker.dof_count(), from.size());
    }
    check_finite_dofs(from);
    if (to.size() != from.size()) throw CollisionCheckerError::dof_length_mismatch(from.size(), to.size());
    check_finite_dofs(to);
    if (!(resolution > 0.0f) || !std::isfinite(resolution)) {
        throw CollisionCheckerError::invalid_motion_resolution(resolution);
    }
    const float distance = space.distance(from, to, from.size());
    const double ratio = std::ceil(static_cast<double>(distance) / static_cast<double>(resolution));
    std::uint64_t steps = ratio >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                          : ratio > 0.0                   ? static_cast<std::uint64_t>(ratio)
                                                          : 0;
    if (steps < 1) steps = 1;
    scratch.resize(space.size(), 0.0f);
    MotionCheck out;
    for (std::uint64_t k = 0; k <= steps; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(steps);
        space.interpolate(from, to, t, scratch);
        const CollisionCheck c = checker.check(scratch);
        ++out.checks;
        if (!c.collision_free) {
            out.collision = c;
            out.fraction = t;
            out.free = false;
            return out;
        }
    }
    return out;
}

}  // namespace motion_planner

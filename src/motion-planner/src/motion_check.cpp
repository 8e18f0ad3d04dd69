/*
 * Tests an interpolated joint-space motion for collisions by sampling it. The inputs are validated
 * first, then the sample count is taken from both the joint distance and a bound on how far a
 * moving collider point travels, and the checker runs on the samples in order until one collides.
 */
#include "motion_planner/motion_check.hpp"

#include "motion_planner/error.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace motion_planner {

namespace {

std::uint64_t step_count(double ratio) {
    // The literal rounds to 2^64 as a double, so larger ratios saturate instead of overflowing the
    // cast. NaN fails both comparisons and gives 0.
    return ratio >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
           : ratio > 0.0                   ? static_cast<std::uint64_t>(ratio)
                                           : 0;
}

/// The longest path any point of a moving collider can take on the motion.
double point_travel(std::span<const float> levers, std::span<const float> from, std::span<const float> to,
                    const JointSpace& space) {
    double travel = 0.0;
    const std::size_t n = std::min({levers.size(), from.size(), space.size()});
    for (std::size_t i = 0; i < n; ++i) {
        float d = to[i] - from[i];
        // A circular joint is charged for the wrapped difference, not the raw one.
        if (space.bounds()[i].circular) d = wrap_delta(d);
        travel += static_cast<double>(levers[i]) * std::abs(static_cast<double>(d));
    }
    return travel;
}

}  // namespace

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
    const double travel = point_travel(checker.lever_arms(), from, to, space);
    // The finer demand wins: a distance of 0.25 at resolution 0.1 needs 3 steps, but a travel
    // worth 5 point steps raises that to 5.
    std::uint64_t steps = std::max(step_count(std::ceil(static_cast<double>(distance) / static_cast<double>(resolution))),
                                   step_count(std::ceil(travel / static_cast<double>(kMotionPointStep))));
    if (steps < 1) steps = 1;
    scratch.resize(space.size(), 0.0f);
    MotionCheck out;
    // Both ends are included, so n steps mean n + 1 checks, and a zero-length motion is checked
    // twice.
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

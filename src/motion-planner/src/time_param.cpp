/*
 * Gives each waypoint of a path a time stamp, so that the slowest joint sets the duration of its
 * segment. Waypoints are unwrapped against the last accepted one, and the resulting points go to
 * JointTrajectory, which needs at least two of them with strictly increasing times.
 */
#include "motion_planner/time_param.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <cmath>

namespace motion_planner {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

}  // namespace

JointTrajectory TimeParameterizer::parameterize(const JointPath& path, const JointSpace& space) const {
    if (path.size() == 0) vorrik_utils::panic("cannot parameterize an empty path");
    if (space.size() != max_velocities.size()) {
        vorrik_utils::panic("assertion `left == right` failed: max_velocities length must match number of DOFs");
    }
    if (space.size() != max_accelerations.size()) {
        vorrik_utils::panic("assertion `left == right` failed: max_accelerations length must match number of DOFs");
    }
    const auto first = path.waypoint(0);
    std::vector<std::pair<float, std::vector<float>>> points;
    points.emplace_back(0.0f, std::vector<float>(first.begin(), first.end()));
    std::vector<float> prev(first.begin(), first.end());
    // Summed in double: a float sum stops advancing for short segments late
    // in a long trajectory and would repeat a time stamp.
    double t = 0.0;
    const std::size_t n = std::min(space.size(), path.dim());
    for (std::size_t w = 1; w < path.size(); ++w) {
        const auto way = path.waypoint(w);
        std::vector<float> cur(way.begin(), way.end());
        for (std::size_t i = 0; i < space.size() && i < cur.size(); ++i) {
            // Trajectories interpolate linearly without wrapping, so the short way must be in the
            // numbers: after 3.0, a waypoint at -3.0 is stored as about 3.283.
            if (space.bounds()[i].circular) cur[i] = prev[i] + wrap_delta(cur[i] - prev[i]);
        }
        float dt = 0.0f;
        for (std::size_t k = 0; k < n; ++k) {
            const float delta = std::fabs(cur[k] - prev[k]);
            if (delta < kEpsilon) continue;
            if (max_velocities[k] > 0.0f) dt = std::fmax(dt, delta / max_velocities[k]);
            // Time to cover delta from rest at constant acceleration. For delta 0.5, velocity
            // limit 1 and acceleration limit 2, this gives 0.707 s against 0.5 s, so acceleration
            // decides. Limits of zero or less are ignored.
            if (max_accelerations[k] > 0.0f) dt = std::fmax(dt, std::sqrt(2.0f * delta / max_accelerations[k]));
        }
        // prev stays as it was, so movements too small to count add up until a later waypoint
        // exceeds the threshold.
        if (dt == 0.0f) continue;
        t += dt;
        const auto stamp = static_cast<float>(t);
        if (stamp > points.back().first) {
            points.emplace_back(stamp, cur);
        } else if (points.size() > 1) {
            // The segment is too short to show in a float time: its end
            // replaces the previous point's.
            points.back().second = cur;
        } else {
            continue;
        }
        prev = std::move(cur);
    }
    // A path that never moves still needs a second point, so the start is repeated a tiny moment
    // later.
    if (points.size() == 1) points.emplace_back(kEpsilon, points.front().second);
    return JointTrajectory(std::move(points));
}

}  // namespace motion_planner

#pragma once

// The period of a swinging first DOF, from its upward zero crossings.

#include "support/world_scene.hpp"

#include <cstddef>
#include <limits>
#include <vector>

namespace mjcf2tsd::testing {

/// Steps `w` (time step `dt`) until DOF 0 has crossed zero upward
/// `crossings` times, at most `max_steps` steps; the mean time between
/// crossings, NaN when there were too few.
inline double swing_period(rararerud_hl::testing::CompiledWorld& w, double dt, int max_steps, std::size_t crossings) {
    std::vector<double> times;
    float last = w.dofs().pos[0];
    for (int step = 1; step <= max_steps && times.size() < crossings; ++step) {
        w.step();
        const float angle = w.dofs().pos[0];
        if (last < 0.0F && angle >= 0.0F) times.push_back(dt * (step - 1 + last / (last - angle)));
        last = angle;
    }
    if (times.size() < crossings) return std::numeric_limits<double>::quiet_NaN();
    return (times.back() - times.front()) / static_cast<double>(times.size() - 1);
}

}  // namespace mjcf2tsd::testing

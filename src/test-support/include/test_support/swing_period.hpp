#pragma once

// The period of a swinging coordinate, from its zero crossings.

#include <cstddef>
#include <limits>
#include <vector>

namespace test_support {

enum class Crossing { Upward, Downward };

/// Calls `step()` up to `max_steps` times (time step `dt`) and returns the
/// times at which `angle()` crosses zero in `direction`, each linearly
/// interpolated within its step; stops after `at_most` crossings.
template <class Step, class Angle>
std::vector<double> zero_crossings(int max_steps, double dt, Step&& step, Angle&& angle,
                                   Crossing direction = Crossing::Upward,
                                   std::size_t at_most = std::numeric_limits<std::size_t>::max()) {
    std::vector<double> times;
    double previous = angle();
    for (int n = 1; n <= max_steps && times.size() < at_most; ++n) {
        step();
        const double current = angle();
        const bool crossed = direction == Crossing::Upward ? previous < 0.0 && current >= 0.0
                                                           : previous > 0.0 && current <= 0.0;
        if (crossed) times.push_back(dt * (n - 1 + previous / (previous - current)));
        previous = current;
    }
    return times;
}

/// The mean time between successive `crossings`; NaN with fewer than two.
inline double mean_period(const std::vector<double>& crossings) {
    if (crossings.size() < 2) return std::numeric_limits<double>::quiet_NaN();
    return (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
}

/// The mean period over the first `crossings` zero crossings of `angle` in
/// `direction` within `max_steps` steps; NaN when there were fewer.
template <class Step, class Angle>
double swing_period(int max_steps, double dt, Step&& step, Angle&& angle, Crossing direction, std::size_t crossings) {
    const std::vector<double> times = zero_crossings(max_steps, dt, step, angle, direction, crossings);
    return times.size() < crossings ? std::numeric_limits<double>::quiet_NaN() : mean_period(times);
}

}  // namespace test_support

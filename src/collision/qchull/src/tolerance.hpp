#pragma once

#include <cmath>

namespace qchull::algo::quick_hull::detail {

/// Rounding-error scale of a cloud whose coordinates reach mx, my and mz in
/// magnitude per axis; NaN operands drop out of the maxima and minima.
inline double auto_epsilon(double mx, double my, double mz) {
    constexpr double unit = 0x1p-52;
    const double m = std::fmax(std::fmax(mx, my), mz);
    const double t = std::fmin(std::sqrt(3.0) * m, mx + my + mz);
    return std::fmax((t * 3.0 * 1.01 + m) * unit, unit);
}

/// The tolerances one build works with.
struct Tolerances {
    double distance = 0.0;
    double flatness = 0.0;
    double outside = 0.0;
};

}  // namespace qchull::algo::quick_hull::detail

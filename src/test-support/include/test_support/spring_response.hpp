#pragma once

// The error of an overdamped acceleration spring released from rest.

#include <cmath>

namespace test_support {

/// e(t) of e'' = -k e - d e' with e(0) = `e0`, e'(0) = 0, for d² > 4k:
/// e0 (r2 e^(r1 t) - r1 e^(r2 t)) / (r2 - r1), r1 and r2 the roots.
inline double overdamped_spring_error(double stiffness, double damping, double e0, double t) {
    const double root = std::sqrt(damping * damping - 4.0 * stiffness);
    const double r1 = (-damping + root) / 2.0;
    const double r2 = (-damping - root) / 2.0;
    return e0 * (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

}  // namespace test_support

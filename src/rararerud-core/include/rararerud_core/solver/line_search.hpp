#pragma once

// The backtracking line search shared by both Newton back ends: trials at
// alpha = 1, 1/2, ... while alpha >= kMinStepLength, accepted on sufficient
// decrease.

#include <cmath>

namespace rararerud_core::solver {

inline constexpr float kArmijo = 1e-4f;
inline constexpr float kMinStepLength = 1e-6f;

/// A finite trial cost with trial <= cost + kArmijo * alpha * slope.
inline bool sufficient_decrease(float trial, float cost, float alpha, float slope) {
    return std::isfinite(trial) && trial <= cost + kArmijo * alpha * slope;
}

}  // namespace rararerud_core::solver

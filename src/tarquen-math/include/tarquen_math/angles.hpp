#pragma once

#include <numbers>

namespace tarquen_math {

/// π and 2π as the 32-bit floats every angle wraps and measures with.
inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * kPi;

/// π/180 as the 32-bit float a degree conversion multiplies by.
inline constexpr float kDegree = 0.017453292f;
/// π/180 in double, for values read in double before narrowing.
inline constexpr double kDegreeDouble = std::numbers::pi / 180.0;

}  // namespace tarquen_math

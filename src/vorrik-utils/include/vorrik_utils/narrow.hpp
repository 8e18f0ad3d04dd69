#pragma once

// Doubles read from files narrowed to the 32-bit reals of the simulator.
// A plain cast of a value beyond the float range is undefined behaviour;
// this rounds to nearest like the hardware and overflows to an infinity.

#include <cmath>
#include <limits>

namespace vorrik_utils {

inline float narrow_f32(double value) {
    // Halfway between FLT_MAX and the next power of two: from here on the
    // nearest float is an infinity.
    constexpr double overflow = 3.4028235677973366e38;
    if (std::fabs(value) >= overflow) return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(value > 0 ? 1 : -1));
    if (std::fabs(value) > std::numeric_limits<float>::max()) {
        return std::copysign(std::numeric_limits<float>::max(), static_cast<float>(value > 0 ? 1 : -1));
    }
    return static_cast<float>(value);
}

}  // namespace vorrik_utils

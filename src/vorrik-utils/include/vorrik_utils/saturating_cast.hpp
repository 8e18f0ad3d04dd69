#pragma once

// Float to integer with saturation: values beyond the integer's range give
// its minimum or maximum and NaN gives 0. A plain C++ cast of an
// out-of-range or NaN float is undefined behaviour; window sizes, GUI
// metrics and user-set styles can produce both.

#include <cmath>
#include <concepts>
#include <limits>

namespace vorrik_utils {

/// `value` truncated toward zero into I, saturating.
template <std::integral I>
constexpr I saturating_cast(float value) noexcept {
    if (std::isnan(value)) return 0;
    // The integer limits converted to float round up to the next power of
    // two for wide types, so compare with >= on the upper side.
    constexpr float lowest = static_cast<float>(std::numeric_limits<I>::lowest());
    constexpr float upper = static_cast<float>(std::numeric_limits<I>::max());
    if (value <= lowest) return std::numeric_limits<I>::lowest();
    if (value >= upper) return std::numeric_limits<I>::max();
    return static_cast<I>(value);
}

/// `value` rounded to the nearest integer (halves away from zero) into I,
/// saturating.
template <std::integral I>
I saturating_round(float value) noexcept {
    return saturating_cast<I>(std::round(value));
}

}  // namespace vorrik_utils

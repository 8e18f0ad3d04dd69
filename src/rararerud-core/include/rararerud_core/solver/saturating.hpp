#pragma once

// Byte estimates of the workspace pools: sums and products that stop at the
// largest value instead of wrapping.

#include <cstdint>
#include <limits>

namespace rararerud_core::solver {

inline std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t out;
    return __builtin_add_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

inline std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t out;
    return __builtin_mul_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

inline std::uint64_t sat_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace rararerud_core::solver

/*
 * Draws a uniform integer from [low, high) without division, by multiplying the span with a random
 * word and keeping the high half of the product. Spans below 2^32 work on the upper 32 bits of a
 * draw, larger ones on a 128-bit product.
 */
#include "motion_planner/random.hpp"

#include <vorrik_utils/error.hpp>

namespace motion_planner {

std::uint64_t Xoshiro256pp::uniform(std::uint64_t low, std::uint64_t high) {
    if (low >= high) vorrik_utils::panic("cannot sample empty range");
    const std::uint64_t span = high - low;
    if (span < (std::uint64_t{1} << 32)) {
        const std::uint64_t m = span * (next() >> 32);
        std::uint64_t result = m >> 32;
        const auto low_bits = static_cast<std::uint32_t>(m);
        // A second draw is spent only if its carry could reach the result. With span 3, extra is
        // at most 2, so low_bits up to 4294967293 cannot overflow 32 bits.
        if (low_bits > static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(span))) {
            const std::uint64_t extra = (span * (next() >> 32)) >> 32;
            const std::uint64_t sum = static_cast<std::uint64_t>(low_bits) + extra;
            result += sum >> 32;
        }
        return low + result;
    }
    const unsigned __int128 m = static_cast<unsigned __int128>(span) * next();
    std::uint64_t result = static_cast<std::uint64_t>(m >> 64);
    const auto low_bits = static_cast<std::uint64_t>(m);
    if (low_bits > 0 - span) {
        const auto extra = static_cast<std::uint64_t>((static_cast<unsigned __int128>(span) * next()) >> 64);
        const std::uint64_t sum = low_bits + extra;
        if (sum < low_bits) ++result;
    }
    return low + result;
}

}  // namespace motion_planner

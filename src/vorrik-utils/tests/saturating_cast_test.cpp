/*
 * Checks float to integer conversion that clamps to the target's limits and turns NaN into zero,
 * once with truncation and once with rounding. The inputs sit at and just beyond the limits, where
 * a plain cast would be undefined behaviour.
 */
#include <vorrik_utils/saturating_cast.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using vorrik_utils::saturating_cast;
using vorrik_utils::saturating_round;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(SaturatingCast, UnsignedThirtyTwoBits) {
    struct Case {
        float value;
        std::uint32_t expected;
    };
    // Fractions are cut off, so 3.9 gives 3 and -0.5 gives 0. A float cannot hold 4294967295
    // exactly; the next value it can hold is 4294967296, which must already clamp.
    const Case cases[] = {{0.0f, 0}, {3.9f, 3}, {-0.5f, 0}, {-1e30f, 0}, {1e30f, 4294967295U},
                          {4294967296.0f, 4294967295U}, {kInf, 4294967295U}, {-kInf, 0}, {kNaN, 0}};
    for (const Case& c : cases) EXPECT_EQ(saturating_cast<std::uint32_t>(c.value), c.expected) << c.value;
}

TEST(SaturatingCast, SignedEightBitsRoundsHalvesAwayFromZero) {
    struct Case {
        float value;
        std::int8_t expected;
    };
    // Rounding comes before the limit matters: 127.4 becomes 127 and -128.4 becomes -128, both
    // still in range.
    const Case cases[] = {{3.6f, 4}, {2.5f, 3}, {-2.5f, -3}, {300.0f, 127}, {-500.0f, -128},
                          {127.4f, 127}, {-128.4f, -128}, {kNaN, 0}, {kInf, 127}};
    for (const Case& c : cases) EXPECT_EQ(saturating_round<std::int8_t>(c.value), c.expected) << c.value;
}

TEST(SaturatingCast, SixtyFourBitsAtTheTopOfTheRange) {
    // 2^63 is the first float past INT64_MAX.
    EXPECT_EQ(saturating_cast<std::int64_t>(9.223372036854775808e18f), std::numeric_limits<std::int64_t>::max());
    // -2^63 is exactly the lowest value, so the bottom of the range is reached without going past
    // it.
    EXPECT_EQ(saturating_cast<std::int64_t>(-9.223372036854775808e18f), std::numeric_limits<std::int64_t>::lowest());
    // 1e19 lies between 2^63 and 2^64, so it must convert unchanged and not stop at the signed
    // limit.
    EXPECT_EQ(saturating_cast<std::uint64_t>(1e19f), static_cast<std::uint64_t>(1e19f));
}

}  // namespace

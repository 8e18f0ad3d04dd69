/*
 * Pins the text that the format helpers give for floats, strings, lists and optionals. Debug
 * floats always show a decimal point or an exponent in these cases, while display floats show
 * neither unless the value has a fraction.
 */
#include "vorrik_utils/format.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vf = vorrik_utils::format;

TEST(Format, DebugFloatForms) {
    // Exponents start at 1e16 and are also used for 1e-8, while 1e15 and 0.0001 are written out.
    // The sign of negative zero is kept.
    const std::pair<float, const char*> cases[] = {
        {1.0f, "1.0"},       {-2.0f, "-2.0"},     {0.0f, "0.0"},     {-0.0f, "-0.0"},
        {0.5f, "0.5"},       {0.1f, "0.1"},       {1e-8f, "1e-8"},   {1.5e16f, "1.5e16"},
        {1e16f, "1e16"},     {1e15f, "1000000000000000.0"},          {0.0001f, "0.0001"},
        {-9.81f, "-9.81"},   {123.25f, "123.25"}, {3.4028235e38f, "3.4028235e38"},
    };
    for (auto [value, expected] : cases) EXPECT_EQ(vf::debug_f32(value), expected) << expected;
    EXPECT_EQ(vf::debug_f32(std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(vf::debug_f32(-std::numeric_limits<float>::infinity()), "-inf");
    // Each width needs its own function: 0.1f widened to double would print as
    // 0.10000000149011612.
    EXPECT_EQ(vf::debug_f64(0.1), "0.1");
}

TEST(Format, DisplayFloatForms) {
    EXPECT_EQ(vf::display_f32(1.0f), "1");
    // Display writes out even small values, here with eight decimals.
    EXPECT_EQ(vf::display_f32(1e-8f), "0.00000001");
    EXPECT_EQ(vf::display_f32(2.5f), "2.5");
    EXPECT_EQ(vf::display_f64(1e20), "100000000000000000000");
}

TEST(Format, QuotedListAndOptional) {
    EXPECT_EQ(vf::quoted("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
    const std::vector<float> values{1.0f, 0.5f};
    EXPECT_EQ(vf::list(values, vf::debug_f32), "[1.0, 0.5]");
    EXPECT_EQ(vf::list(std::vector<float>{}, vf::debug_f32), "[]");
    EXPECT_EQ(vf::optional(std::optional<float>(2.0f), vf::debug_f32), "Some(2.0)");
    EXPECT_EQ(vf::optional(std::optional<float>(), vf::debug_f32), "None");
}

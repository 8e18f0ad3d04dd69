/*
 * Pins the text form of floats and of a whole `Options` value, as exact strings or as fragments
 * searched for in the result.
 */
#include "rararerud_per_world_kernels/options_text.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

namespace k = rararerud_py::kernels;

TEST(OptionsText, FloatsAreShortestPositionalDecimals) {
    // The ends of the range matter most: 3e-45 is a subnormal that still prints one digit after 44
    // zeros, and 1.5e10 prints all its digits with no exponent.
    const std::pair<float, const char*> cases[] = {
        {0.002f, "0.002"},   {1e-6f, "0.000001"}, {1.0f, "1"},       {0.005f, "0.005"},  {-2.5e-7f, "-0.00000025"},
        {1.5e10f, "15000000000"}, {123.25f, "123.25"}, {3e-45f, "0.000000000000000000000000000000000000000000003"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(k::positional_f32(value), text) << text;
}

TEST(OptionsText, LinesFollowTheFixedLayout) {
    rararerud_core::model::options::Options options;
    options.timestep = 0.002f;
    options.gravity = {0.0f, 0.0f, -9.81f};
    options.max_iterations = 100;
    options.solver_tolerance = 1e-6f;
    EXPECT_EQ(k::options_text(options),
              "Options(\n"
              "                    timestep=0.002,\n"
              "                    gravity=[[0.0, 0.0, -9.81]],\n"
              "                    max_iterations=100,\n"
              "                    solver_tolerance=0.000001,\n"
              "                    disable_gravity=false,\n"
              "                    disable_contacts=false,\n"
              "                )");
    options.disable_gravity = true;
    // Gravity follows another number style than the scalar fields: whole values keep `.0`, the
    // sign of negative zero survives, and 1e20 takes an exponent, where `positional_f32` writes
    // 1.0 as `1`.
    options.gravity = {1.0f, -0.0f, 1e20f};
    EXPECT_NE(k::options_text(options).find("gravity=[[1.0, -0.0, 1e+20]],\n"), std::string::npos);
    EXPECT_NE(k::options_text(options).find("disable_gravity=true,"), std::string::npos);
}

}  // namespace

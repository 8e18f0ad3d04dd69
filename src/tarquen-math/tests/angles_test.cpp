/*
 * Checks the angle constants against values computed in double and narrowed once.
 */
#include <tarquen_math/angles.hpp>

#include <gtest/gtest.h>

#include <numbers>

namespace tarquen_math {
namespace {

TEST(Angles, AreTheNearestFloatsAndDoublesOfTheirExactValues) {
    EXPECT_EQ(kPi, static_cast<float>(std::numbers::pi));
    EXPECT_EQ(kTwoPi, static_cast<float>(2.0 * std::numbers::pi));
    EXPECT_EQ(kDegree, static_cast<float>(std::numbers::pi / 180.0));
    EXPECT_EQ(kDegreeDouble, 0.017453292519943295);
    // The float product rounds again, so this comparison allows a few units in the last place.
    EXPECT_FLOAT_EQ(180.0f * kDegree, kPi);
}

}  // namespace
}  // namespace tarquen_math

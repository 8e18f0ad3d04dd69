/*
 * Exercises the box overlap test on pairs built round a unit box, each pair in both argument
 * orders. Boxes that merely touch count as apart, and a NaN in one bound makes the answer false.
 */
#include "rararerud_broadphase/broad_phase/bounds.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using rararerud_broadphase::broad_phase::Aabb3;
using rararerud_broadphase::broad_phase::overlaps;

Aabb3 unit_box() { return {Eigen::Vector3f(0.0f, 0.0f, 0.0f), Eigen::Vector3f(1.0f, 1.0f, 1.0f)}; }

TEST(Overlaps, BoxesSharingSomeVolumeOverlapBothWays) {
    const Aabb3 a = unit_box();
    const Aabb3 b{Eigen::Vector3f(0.5f, 0.5f, 0.5f), Eigen::Vector3f(2.0f, 2.0f, 2.0f)};
    EXPECT_TRUE(overlaps(a, b));
    EXPECT_TRUE(overlaps(b, a));
}

TEST(Overlaps, EachAxisAloneCanSeparateOrTouch) {
    for (int k = 0; k < 3; ++k) {
        Aabb3 apart{Eigen::Vector3f(0.5f, 0.5f, 0.5f), Eigen::Vector3f(2.0f, 2.0f, 2.0f)};
        // The unit box ends at 1 on axis k and this one now starts at 1.5, while the other two
        // axes still overlap from 0.5 to 1, so axis k alone decides.
        apart.min[k] = 1.5f;
        EXPECT_FALSE(overlaps(unit_box(), apart)) << "apart on axis " << k;
        EXPECT_FALSE(overlaps(apart, unit_box())) << "apart on axis " << k;
        Aabb3 touching = apart;
        touching.min[k] = 1.0f;
        EXPECT_FALSE(overlaps(unit_box(), touching)) << "touching on axis " << k;
        EXPECT_FALSE(overlaps(touching, unit_box())) << "touching on axis " << k;
    }
}

TEST(Overlaps, ANanCoordinateAnywhereFails) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int k = 0; k < 3; ++k) {
        // These bounds enclose the unit box, so without the NaN the boxes would overlap and a
        // false result can come from nothing else.
        Aabb3 low_nan{Eigen::Vector3f(-1.0f, -1.0f, -1.0f), Eigen::Vector3f(2.0f, 2.0f, 2.0f)};
        low_nan.min[k] = nan;
        EXPECT_FALSE(overlaps(unit_box(), low_nan)) << "min " << k;
        EXPECT_FALSE(overlaps(low_nan, unit_box())) << "min " << k;
        Aabb3 high_nan{Eigen::Vector3f(-1.0f, -1.0f, -1.0f), Eigen::Vector3f(2.0f, 2.0f, 2.0f)};
        high_nan.max[k] = nan;
        EXPECT_FALSE(overlaps(unit_box(), high_nan)) << "max " << k;
        EXPECT_FALSE(overlaps(high_nan, unit_box())) << "max " << k;
    }
}

}  // namespace

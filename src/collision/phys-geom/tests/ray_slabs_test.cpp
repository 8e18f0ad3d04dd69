/*
 * Checks entry and exit parameters, the range test and the entry face for rays against one fixed
 * box, including rays level with a slab, starting inside or pointing away.
 */
#include "phys_geom/ray_slabs.hpp"

#include <gtest/gtest.h>

#include <limits>

using phys_geom::aabb3::Aabb3;
using phys_geom::ray_slabs::inverse_direction;
using phys_geom::ray_slabs::ray_slabs;
using V = Eigen::Vector3f;

namespace {

// The half extents differ per axis, so that mixed-up axes would change the results.
const Aabb3 kBox{V(-1, -2, -3), V(1, 2, 3)};

}  // namespace

TEST(RaySlabs, EntryAndExitAlongTheRay) {
    // Along x the slab is crossed at -1 + 5 = 4 and 1 + 5 = 6; the level axes give huge parameters
    // of both signs and do not narrow this.
    const auto slabs = ray_slabs(kBox, V(-5, 0.5f, 0), inverse_direction(V(1, 0, 0)));
    EXPECT_EQ(slabs.t_near, 4.0f);
    EXPECT_EQ(slabs.t_far, 6.0f);
    EXPECT_EQ(slabs.entry_axis(), 0);
    EXPECT_TRUE(slabs.meets_within(4.0f));
    EXPECT_FALSE(slabs.meets_within(3.9f));
    EXPECT_FALSE(slabs.meets_within(std::numeric_limits<float>::quiet_NaN()));
}

TEST(RaySlabs, OriginInsideGivesANegativeEntry) {
    // The negative direction makes the max side the entry, at 3 · -1 = -3.
    const auto slabs = ray_slabs(kBox, V(0, 0, 0), inverse_direction(V(0, 0, -1)));
    EXPECT_EQ(slabs.t_near, -3.0f);
    EXPECT_EQ(slabs.t_far, 3.0f);
    EXPECT_TRUE(slabs.meets_within(0.0f));
}

TEST(RaySlabs, LevelComponentsStayFiniteAndBehindBoxesMiss) {
    // Zero counts as positive, whatever its sign bit.
    EXPECT_EQ(inverse_direction(V(0, -0.0f, -4)), V(1e15f, 1e15f, -0.25f));
    EXPECT_EQ(inverse_direction(V(-1e-20f, 1e-20f, 1)), V(-1e15f, 1e15f, 1));
    // Level with the x slab and outside it: never inside.
    EXPECT_FALSE(ray_slabs(kBox, V(1.5f, 0, -10), inverse_direction(V(0, 0, 1))).meets_within(100.0f));
    // The box lies behind the origin.
    EXPECT_FALSE(ray_slabs(kBox, V(0, 0, 5), inverse_direction(V(0, 0, 1))).meets_within(100.0f));
}

TEST(RaySlabs, AnEdgeNamesTheFirstAxis) {
    // Both entries are a distance of 1 times the same inverse, hence exactly equal.
    const auto slabs = ray_slabs(kBox, V(-2, -3, 0), inverse_direction(V(1, 1, 0).normalized()));
    EXPECT_EQ(slabs.near.x(), slabs.near.y());
    EXPECT_EQ(slabs.entry_axis(), 0);
}

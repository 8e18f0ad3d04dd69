// Worked examples of the cylinder-hull tester, over the top triangle
// (2, 7, 3) of a slab whose top face is y = 0.5.

#include "../shapes/convex_hull/meshes.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

namespace phys_collision::testing {
namespace {

// Places an upright, lying or tilted cylinder at a chosen height over a fixed slab hull and
// compares the manifold with hand-computed contacts. The fixture's helper builds the pair with the
// cylinder as A, so offsets are measured from the cylinder's centre and the normal points up, from
// slab to cylinder. The heights passed in are sums: slab top, plus the cylinder's reach downward,
// minus the wanted depth.
constexpr float tolerance = 1e-3f;

struct CylinderHull : ::testing::Test {
    HullStore store = store_of({build(box_mesh({2.0f, 0.5f, 2.0f}))});
    Shape slab() const { return shape::ConvexHull{store.ids[0]}; }
    /// The cylinder's centre at (1, height, -1) of the slab's frame.
    ConvexContactManifold at(float height, Eigen::Quaternionf q = identity) const {
        return run_one(pair(cylinder(0.5f, 0.2f), slab(), {-1.0f, -height, 1.0f}, q), 0.01f, store.container);
    }
};

TEST_F(CylinderHull, UprightOnALargeFaceTouchesAtItsFourCapSamples) {
    // Cap bottom at 0.95 - 0.5 = 0.45, which is 0.05 under the slab's top.
    const ConvexContactManifold got = at(0.5f + 0.5f - 0.05f);
    ASSERT_EQ(got.count, 4u);
    EXPECT_LT((got.normal - Eigen::Vector3f::UnitY()).norm(), tolerance);
    const Eigen::Vector3f samples[4] = {{0.2f, -0.5f, 0.0f}, {-0.2f, -0.5f, 0.0f}, {0.0f, -0.5f, 0.2f}, {0.0f, -0.5f, -0.2f}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got.contacts[i].feature_id, i);
        EXPECT_NEAR(got.contacts[i].depth, 0.05f, tolerance);
        EXPECT_LT((got.contacts[i].offset - samples[i]).norm(), tolerance);
    }
}

TEST_F(CylinderHull, LyingOnAFaceTouchesAtBothEndsOfItsSideLine) {
    const ConvexContactManifold got = at(0.5f + 0.2f - 0.05f, rotation(90.0f, Eigen::Vector3f::UnitZ()));
    ASSERT_EQ(got.count, 2u);
    EXPECT_LT((got.normal - Eigen::Vector3f::UnitY()).norm(), tolerance);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(got.contacts[i].feature_id, i);
        EXPECT_NEAR(got.contacts[i].depth, 0.05f, tolerance);
        EXPECT_NEAR(std::abs(got.contacts[i].offset.x()), 0.5f, tolerance);
        EXPECT_NEAR(got.contacts[i].offset.y(), -0.2f, tolerance);
    }
}

TEST_F(CylinderHull, SideLineEndsBeyondTheMarginAreDropped) {
    // Tilted 10 degrees: the lower end 0.02 deep, the upper one about 0.15 above.
    const Eigen::Quaternionf tilt = rotation(-80.0f, Eigen::Vector3f::UnitZ());
    const float lower_end = 0.5f * std::sin(10.0f * 3.14159265f / 180.0f) + 0.2f * std::cos(10.0f * 3.14159265f / 180.0f);
    const ConvexContactManifold got = at(0.5f - 0.02f + lower_end, tilt);
    ASSERT_EQ(got.count, 1u);
    // The id names the end, not the slot: the surviving contact sits at index 0 yet keeps id 1,
    // because end 0 was dropped. The turn of -80 degrees leaves the local +y end raised, so id 1
    // is the -y end.
    EXPECT_EQ(got.contacts[0].feature_id, 1u);
    EXPECT_NEAR(got.contacts[0].depth, 0.02f, tolerance);
}

// The lower cap is at 0.52, a gap of 0.02 against a margin of 0.01.
TEST_F(CylinderHull, ApartBeyondTheMarginHasNoContact) { EXPECT_EQ(at(1.02f).count, 0u); }

}  // namespace
}  // namespace phys_collision::testing

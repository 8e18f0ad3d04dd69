#include "../shapes/convex_hull/meshes.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

namespace phys_collision::testing {
namespace {

constexpr float tolerance = 1e-5f;

struct HullPlane : ::testing::Test {
    HullStore store = store_of({build(cube_mesh())});
    Shape hull() const { return shape::ConvexHull{store.ids[0]}; }
    ConvexContactManifold resting(float height, float margin, Eigen::Quaternionf q = identity) const {
        return run_one(pair(hull(), plane(), {0.0f, -height, 0.0f}, q), margin, store.container);
    }
};

TEST_F(HullPlane, CubeRestingFaceDownGivesOneBottomTrianglesThreeVertices) {
    for (const float sink : {0.0f, 0.05f}) {
        SCOPED_TRACE(sink);
        const ConvexContactManifold got = resting(0.5f - sink, 0.01f);
        ASSERT_EQ(got.count, 3u);
        EXPECT_TRUE(got.normal.isApprox(Eigen::Vector3f::UnitY()));
        // The later bottom triangle (0, 5, 4) wins the face pick at vertex 0.
        const Eigen::Vector3f expected[3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_LT((got.contacts[i].offset - expected[i]).norm(), tolerance) << i;
            EXPECT_NEAR(got.contacts[i].depth, sink, tolerance);
            EXPECT_EQ(got.contacts[i].feature_id, i);
        }
    }
}

TEST_F(HullPlane, AboveTheMarginNoContact) { EXPECT_EQ(resting(0.52f, 0.01f).count, 0u); }

TEST_F(HullPlane, TiltedCubeTouchesWithOneVertex) {
    const Eigen::Quaternionf tilt = rotation(20.0f, Eigen::Vector3f::UnitX()) * rotation(20.0f, Eigen::Vector3f::UnitZ());
    float lowest = 0.0f;
    for (const Eigen::Vector3f& v : cube_mesh().vertices) lowest = std::min(lowest, (tilt * v).y());
    const ConvexContactManifold got = resting(-lowest, 0.01f, tilt);
    ASSERT_EQ(got.count, 1u);
    EXPECT_EQ(got.contacts[0].feature_id, 0u);
    EXPECT_NEAR(got.contacts[0].depth, 0.0f, tolerance);
    EXPECT_NEAR(got.contacts[0].offset.y(), lowest, tolerance);
}

TEST_F(HullPlane, PlaneNamedFirstIsUnflipped) {
    const ConvexContactManifold got =
        run_one(swapped(pair(hull(), plane(), {0.0f, -0.45f, 0.0f})), 0.01f, store.container);
    ASSERT_EQ(got.count, 3u);
    EXPECT_TRUE(got.normal.isApprox(-Eigen::Vector3f::UnitY()));
    // Offsets now lie on the plane, measured from the plane's position.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got.contacts[i].offset.y(), 0.0f, tolerance);
}

TEST_F(HullPlane, AHullTheContainerDoesNotHoldStopsTheStep) {
    try {
        run_one(pair(hull(), plane(), {0.0f, -0.5f, 0.0f}), 0.01f);
        FAIL() << "unknown hull";
    } catch (const vorrik_utils::Panic& e) {
        EXPECT_STREQ(e.what(), "invalid shape id");
    }
}

}  // namespace
}  // namespace phys_collision::testing

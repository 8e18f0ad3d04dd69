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

/// Each contact names a hull vertex that lies at its offset (rotated by `q`),
/// each a different one.
void expect_contacts_at_their_vertices(const ConvexContactManifold& got, const ConvexHull& hull,
                                       const Eigen::Quaternionf& q) {
    for (std::size_t i = 0; i < got.count; ++i) {
        EXPECT_LT((q * hull.vertex(got.contacts[i].feature_id) - got.contacts[i].offset).norm(), tolerance) << i;
        for (std::size_t k = 0; k < i; ++k) EXPECT_NE(got.contacts[i].feature_id, got.contacts[k].feature_id);
    }
}

TEST_F(HullPlane, CubeRestingFaceDownTouchesAtItsFourBottomVertices) {
    for (const float sink : {0.0f, 0.05f}) {
        SCOPED_TRACE(sink);
        const ConvexContactManifold got = resting(0.5f - sink, 0.01f);
        ASSERT_EQ(got.count, 4u);
        EXPECT_TRUE(got.normal.isApprox(Eigen::Vector3f::UnitY()));
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(got.contacts[i].offset.y(), -0.5f, tolerance) << i;
            EXPECT_NEAR(std::abs(got.contacts[i].offset.x()), 0.5f, tolerance) << i;
            EXPECT_NEAR(std::abs(got.contacts[i].offset.z()), 0.5f, tolerance) << i;
            EXPECT_NEAR(got.contacts[i].depth, sink, tolerance);
        }
        expect_contacts_at_their_vertices(got, build(cube_mesh()), identity);
    }
}

// A hull tilted across two of its faces keeps every vertex within the margin,
// each at its own depth: taking only the face most turned to the plane lost
// vertices still pressing into it whenever the pick flipped.
TEST_F(HullPlane, ASlightlyTiltedSunkCubeKeepsEachBottomVertexAtItsOwnDepth) {
    for (const float degrees : {0.5f, -0.5f}) {
        SCOPED_TRACE(degrees);
        const Eigen::Quaternionf tilt = rotation(degrees, Eigen::Vector3f(1.0f, 0.0f, 1.0f).normalized());
        const ConvexContactManifold got = resting(0.45f, 0.01f, tilt);
        ASSERT_EQ(got.count, 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            // The vertex lies 0.45 − its height below the plane's surface.
            EXPECT_NEAR(got.contacts[i].depth, -(got.contacts[i].offset.y() + 0.45f), tolerance) << i;
        }
        expect_contacts_at_their_vertices(got, build(cube_mesh()), tilt);
    }
}

TEST_F(HullPlane, AboveTheMarginNoContact) { EXPECT_EQ(resting(0.52f, 0.01f).count, 0u); }

TEST_F(HullPlane, TiltedCubeTouchesWithOneVertex) {
    const Eigen::Quaternionf tilt = rotation(20.0f, Eigen::Vector3f::UnitX()) * rotation(20.0f, Eigen::Vector3f::UnitZ());
    float lowest = 0.0f;
    for (const Eigen::Vector3f& v : cube_mesh().vertices) lowest = std::min(lowest, (tilt * v).y());
    const ConvexContactManifold got = resting(-lowest, 0.01f, tilt);
    ASSERT_EQ(got.count, 1u);
    EXPECT_NEAR(got.contacts[0].depth, 0.0f, tolerance);
    EXPECT_NEAR(got.contacts[0].offset.y(), lowest, tolerance);
    expect_contacts_at_their_vertices(got, build(cube_mesh()), tilt);
}

TEST_F(HullPlane, PlaneNamedFirstIsUnflipped) {
    const ConvexContactManifold got =
        run_one(swapped(pair(hull(), plane(), {0.0f, -0.45f, 0.0f})), 0.01f, store.container);
    ASSERT_EQ(got.count, 4u);
    EXPECT_TRUE(got.normal.isApprox(-Eigen::Vector3f::UnitY()));
    // Offsets now lie on the plane, measured from the plane's position.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got.contacts[i].offset.y(), 0.0f, tolerance);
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

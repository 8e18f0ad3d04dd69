// A hull whose stored points sit 3 along -x of its local frame's points (a
// shift of (3, 0, 0)): the testers place the other shape in the stored frame
// and report contacts in the local one.

#include "../shapes/convex_hull/meshes.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

namespace phys_collision::testing {
namespace {

constexpr float tolerance = 1e-3f;

ConvexHull shifted_cube() {
    ConvexMesh mesh = cube_mesh();
    for (Eigen::Vector3f& v : mesh.vertices) v.x() -= 3.0f;
    ConvexHull hull = build(mesh);
    hull.shift = Eigen::Vector3f(3.0f, 0.0f, 0.0f);
    return hull;
}

struct ShiftedHull : ::testing::Test {
    HullStore store = store_of({shifted_cube()});
    Shape hull() const { return shape::ConvexHull{store.ids[0]}; }
};

TEST_F(ShiftedHull, RestingOnAPlaneTouchesAtTheHullsVertices) {
    // The local cube spans y in [-0.5, 0.5]; lowered 0.05 into the plane.
    const ConvexContactManifold got = run_one(pair(hull(), plane(), {0.0f, -0.45f, 0.0f}), 0.01f, store.container);
    ASSERT_EQ(got.count, 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(got.contacts[i].depth, 0.05f, tolerance);
        EXPECT_NEAR(got.contacts[i].offset.y(), -0.5f, tolerance);
    }
}

TEST_F(ShiftedHull, CuboidOnTopTouchesItsTopFace) {
    // The search starts from the hull's centre toward the cuboid's.
    const ConvexContactManifold got =
        run_one(pair(cuboid(0.2f, 0.2f, 0.2f), hull(), {-0.25f, -0.65f, 0.25f}), 0.01f, store.container);
    ASSERT_GE(got.count, 1u);
    EXPECT_LT((got.normal - Eigen::Vector3f::UnitY()).norm(), tolerance);
    for (std::size_t i = 0; i < got.count; ++i) {
        EXPECT_NEAR(got.contacts[i].depth, 0.05f, tolerance);
        EXPECT_NEAR(got.contacts[i].offset.y(), -0.2f, tolerance);
    }
}

}  // namespace
}  // namespace phys_collision::testing

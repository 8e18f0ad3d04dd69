// Worked examples of the capsule-hull tester.

#include "../shapes/convex_hull/meshes.hpp"
#include "support.hpp"

#include "phys_collision/collision_tasks/capsule_convex_hull_tester.hpp"

#include <gtest/gtest.h>

namespace phys_collision::testing {
namespace {

constexpr float tolerance = 1e-4f;

ConvexMesh moved(ConvexMesh mesh, const Eigen::Vector3f& by) {
    for (Eigen::Vector3f& v : mesh.vertices) v += by;
    return mesh;
}

struct CapsuleHull : ::testing::Test {
    // The second cube's vertices sit far from its local origin.
    HullStore store = store_of({build(cube_mesh()), build(moved(cube_mesh(), {0.0f, -3.0f, 0.0f}))});
    Shape cube() const { return shape::ConvexHull{store.ids[0]}; }
    Shape far_cube() const { return shape::ConvexHull{store.ids[1]}; }
};

TEST_F(CapsuleHull, LyingOnAFaceTouchesAtBothClippedEnds) {
    // Axis along x, 0.05 into the top face; the segment is clipped to the
    // picked top triangle (2, 7, 3), whose diagonal crosses the axis at x = 0.
    const Eigen::Quaternionf lying = rotation(90.0f, Eigen::Vector3f::UnitZ());
    const ConvexContactManifold got =
        run_one(pair(capsule(0.8f, 0.2f), cube(), {0.0f, -0.65f, 0.0f}, lying), 0.01f, store.container);
    ASSERT_EQ(got.count, 2u);
    EXPECT_LT((got.normal - Eigen::Vector3f::UnitY()).norm(), tolerance);
    float xs[2];
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(got.contacts[i].depth, 0.05f, tolerance);
        EXPECT_NEAR(got.contacts[i].offset.y(), -0.2f, tolerance);
        EXPECT_EQ(got.contacts[i].feature_id, i);
        xs[i] = got.contacts[i].offset.x();
    }
    EXPECT_NEAR(std::max(xs[0], xs[1]), 0.5f, tolerance);
    EXPECT_NEAR(std::min(xs[0], xs[1]), 0.0f, tolerance);
}

TEST_F(CapsuleHull, StandingOnAFaceOfAHullFarFromItsOriginTouchesAtTheLowerEnd) {
    // The search starts from the hull's centre toward the capsule's.
    const ConvexContactManifold got =
        run_one(pair(capsule(0.3f, 0.2f), far_cube(), {0.0f, 2.05f, 0.0f}), 0.01f, store.container);
    ASSERT_EQ(got.count, 1u);
    EXPECT_LT((got.normal - Eigen::Vector3f::UnitY()).norm(), tolerance);
    EXPECT_NEAR(got.contacts[0].depth, 0.05f, tolerance);
    EXPECT_LT((got.contacts[0].offset - Eigen::Vector3f(0.0f, -0.5f, 0.0f)).norm(), tolerance);
}

TEST_F(CapsuleHull, ApartBeyondTheMarginHasNoContact) {
    EXPECT_EQ(run_one(pair(capsule(0.3f, 0.2f), cube(), {0.0f, -1.02f, 0.0f}), 0.01f, store.container).count, 0u);
}

TEST(CapsuleHullRange, ClipsTheLineToThePrismOverTheFace) {
    const ConvexHull cube = build(cube_mesh());
    // Face 6 is the +y triangle (2, 6, 7); along z = 0.25 its prism holds x in [-0.5, 0.25].
    const auto range = collision_tasks::select_range_on_segment_vs_hull_face(
        Eigen::Vector3f::UnitX(), {0.0f, 1.0f, 0.25f}, Eigen::Vector3f::UnitY(), cube, cube.face_run(6), 2.0f);
    EXPECT_NEAR(range[0] / range[1], -0.5f, tolerance);
    EXPECT_NEAR(range[2] / range[3], 0.25f, tolerance);
}

}  // namespace
}  // namespace phys_collision::testing

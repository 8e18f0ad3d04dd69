// Worked examples of the sphere-hull, cuboid-hull and hull-hull testers, and
// hulls shaped as boxes against the sphere and plane testers: the same depth
// (within 1e-3) and normal (within 0.05, about 3 degrees: the search stops on
// depth, which barely changes with the normal near an edge or corner), while
// the contact count may differ (a hull's faces are triangles).

#include "../shapes/convex_hull/meshes.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

namespace phys_collision::testing {
namespace {

// Runs single pairs through the collision step against hulls held in the fixture's store, first
// with poses whose depth, normal and contact points can be worked out by hand, then with random
// poses where a box-shaped hull is compared with the equivalent cuboid. Offsets in a pair give B's
// position relative to A, contact offsets are measured from A's centre, and normals point from B
// toward A, so the expected signs depend on which shape is named first.
constexpr float tolerance = 1e-4f;

struct HullPairs : ::testing::Test {
    // The accessors below index the ids in the order of this list, so reordering the hulls means
    // changing them too.
    HullStore store = store_of(
        {build(cube_mesh()), build(box_mesh({0.3f, 0.2f, 0.4f})), build(box_mesh({2.0f, 0.5f, 2.0f}))});
    Shape cube() const { return shape::ConvexHull{store.ids[0]}; }
    Shape box_hull() const { return shape::ConvexHull{store.ids[1]}; }
    Shape slab_hull() const { return shape::ConvexHull{store.ids[2]}; }
};

TEST_F(HullPairs, SmallCuboidOnALargeHullFaceTouchesAtItsFourCorners) {
    // Over the top triangle (2, 7, 3) of the slab, 0.05 deep.
    const ConvexContactManifold got =
        run_one(pair(cuboid(0.2f, 0.2f, 0.2f), slab_hull(), {-1.0f, -0.65f, 1.0f}), 0.01f, store.container);
    ASSERT_EQ(got.count, 4u);
    EXPECT_LT((got.normal - Eigen::Vector3f::UnitY()).norm(), 1e-3f);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got.contacts[i].feature_id, i);
        EXPECT_NEAR(got.contacts[i].depth, 0.05f, tolerance);
        // Absolute values accept the corners in any order, while the id check above still ties
        // each id to its slot.
        EXPECT_LT((got.contacts[i].offset.cwiseAbs() - Eigen::Vector3f::Constant(0.2f)).norm(), tolerance);
    }
}

TEST_F(HullPairs, SphereAboveACubeHull) {
    // The cube's top is at -0.9 + 0.5 = -0.4 and the sphere's lowest point at -0.5, hence a depth
    // of 0.1 and a contact on the sphere's surface.
    const ConvexContactManifold got = run_one(pair(sphere(0.5f), cube(), {0.0f, -0.9f, 0.0f}), 0.01f, store.container);
    ASSERT_EQ(got.count, 1u);
    EXPECT_LT((got.normal - Eigen::Vector3f::UnitY()).norm(), tolerance);
    EXPECT_NEAR(got.contacts[0].depth, 0.1f, tolerance);
    EXPECT_LT((got.contacts[0].offset - Eigen::Vector3f(0.0f, -0.5f, 0.0f)).norm(), 1e-3f);
    EXPECT_EQ(got.contacts[0].feature_id, 0u);
}

TEST_F(HullPairs, HullNamedBeforeTheSphereIsUnflipped) {
    const ConvexContactManifold got =
        run_one(swapped(pair(sphere(0.5f), cube(), {0.0f, -0.9f, 0.0f})), 0.01f, store.container);
    ASSERT_EQ(got.count, 1u);
    // The hull is now A and the sphere above it is B, so the normal points down.
    EXPECT_LT((got.normal + Eigen::Vector3f::UnitY()).norm(), 1e-3f);
    // On the cube's top face now, measured from the cube's centre.
    EXPECT_LT((got.contacts[0].offset - Eigen::Vector3f(0.0f, 0.5f, 0.0f)).norm(), 1e-3f);
}

TEST_F(HullPairs, SphereCentredInTheHullIsPushedOutThroughAFace) {
    const ConvexContactManifold got = run_one(pair(sphere(0.2f), cube(), Eigen::Vector3f::Zero()), 0.01f, store.container);
    ASSERT_EQ(got.count, 1u);
    // Leaving through a face takes the 0.5 from centre to face plus the radius of 0.2. All six
    // faces are equally near, so the next check accepts an axis-aligned normal of either sign on
    // whichever axis the search picks.
    EXPECT_NEAR(got.contacts[0].depth, 0.7f, tolerance);
    EXPECT_NEAR(got.normal.cwiseAbs().maxCoeff(), 1.0f, tolerance);
}

TEST_F(HullPairs, SphereApartBeyondTheMarginHasNoContact) {
    EXPECT_EQ(run_one(pair(sphere(0.5f), cube(), {0.0f, -1.02f, 0.0f}), 0.01f, store.container).count, 0u);
    // A gap of 0.005 is inside the 0.01 margin and still yields a contact, while the 0.02 gap
    // above does not.
    EXPECT_EQ(run_one(pair(sphere(0.5f), cube(), {0.0f, -1.005f, 0.0f}), 0.01f, store.container).count, 1u);
}

TEST_F(HullPairs, CubeHullsFaceToFaceTouchWithinTheirTopAndBottomFaces) {
    const ConvexContactManifold got =
        run_one(pair(cube(), cube(), {0.1f, 0.95f, 0.2f}, identity, rotation(30.0f, Eigen::Vector3f::UnitY())), 0.01f,
                store.container);
    // The count depends on which face triangles are clipped against each other, so only a lower
    // bound is fixed. It also keeps the loop below from passing on an empty manifold.
    ASSERT_GE(got.count, 1u);
    // The second cube is above the first, so the normal from B to A points down. Its bottom is at
    // 0.95 - 0.5 = 0.45, 0.05 below the first cube's top at 0.5, where the contacts must lie.
    EXPECT_LT((got.normal + Eigen::Vector3f::UnitY()).norm(), tolerance);
    for (std::size_t i = 0; i < got.count; ++i) {
        EXPECT_NEAR(got.contacts[i].depth, 0.05f, tolerance);
        EXPECT_NEAR(got.contacts[i].offset.y(), 0.5f, tolerance);
        EXPECT_LE(got.contacts[i].offset.cwiseAbs().maxCoeff(), 0.5f + tolerance);
    }
}

TEST_F(HullPairs, HullsApartBeyondTheMarginHaveNoContact) {
    EXPECT_EQ(run_one(pair(cube(), cube(), {0.0f, 1.02f, 0.0f}), 0.01f, store.container).count, 0u);
}

TEST_F(HullPairs, ABoxShapedHullAgreesWithTheCuboidTesters) {
    // A fixed seed repeats the same kind of sequence on each run, so a failing index from the
    // trace can be reproduced.
    std::mt19937 rng(5);
    std::normal_distribution<float> n;
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    // These half extents must equal those of the second hull in the store, or the two testers
    // would be comparing different boxes.
    const Shape cuboid_shape = cuboid(0.3f, 0.2f, 0.4f);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const Eigen::Quaternionf q = Eigen::Quaternionf(n(rng), n(rng), n(rng), n(rng)).normalized();
        // Tilts the plane by up to 20 degrees either way about x.
        const Eigen::Quaternionf plane_q = rotation(u(rng) * 40.0f, Eigen::Vector3f::UnitX());
        const Eigen::Vector3f offset(u(rng), u(rng), u(rng));
        const std::array<std::pair<PairInput, PairInput>, 2> cases{{
            {pair(box_hull(), plane(), offset * 0.6f, q, plane_q), pair(cuboid_shape, plane(), offset * 0.6f, q, plane_q)},
            {pair(sphere(0.3f), box_hull(), offset, identity, q), pair(sphere(0.3f), cuboid_shape, offset, identity, q)},
        }};
        for (const auto& [hull_pair, primitive_pair] : cases) {
            const ConvexContactManifold hull = run_one(hull_pair, 0.01f, store.container);
            // No hull container is passed here, since neither shape of this pair refers to one.
            const ConvexContactManifold primitive = run_one(primitive_pair, 0.01f);
            // Both testers must agree on whether there is contact at all before normals and depths
            // can be compared; a pair that both reject is skipped.
            ASSERT_EQ(hull.count > 0, primitive.count > 0);
            if (hull.count == 0) continue;
            EXPECT_LT((hull.normal - primitive.normal).norm(), 0.05f);
            // Depths can be negative for contacts inside the margin, so starting from zero would
            // hide a gap: a lone contact at -0.005 would read as 0. Only the deepest is compared
            // because contacts need not match one to one.
            float hull_deepest = -1e30f, primitive_deepest = -1e30f;
            for (std::size_t k = 0; k < hull.count; ++k) hull_deepest = std::max(hull_deepest, hull.contacts[k].depth);
            for (std::size_t k = 0; k < primitive.count; ++k) {
                primitive_deepest = std::max(primitive_deepest, primitive.contacts[k].depth);
            }
            EXPECT_NEAR(hull_deepest, primitive_deepest, 1e-3f);
        }
    }
}

}  // namespace
}  // namespace phys_collision::testing

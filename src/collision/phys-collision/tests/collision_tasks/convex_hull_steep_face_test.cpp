// Shapes resting on the sharp top edge of a thin wedge: the hull faces at
// the edge are within about 3 degrees of the vertical contact normal, so the
// cuboid, capsule and cylinder testers fall back to one contact at the
// search's witness point, on the shape's surface.

#include "../shapes/convex_hull/meshes.hpp"
#include "support.hpp"

#include "phys_geom/convex_hull/build_convex_mesh.hpp"

#include <gtest/gtest.h>

namespace phys_collision::testing {
namespace {

constexpr float tolerance = 1e-3f;

ConvexMesh wedge_mesh() {
    const std::vector<Eigen::Vector3f> points{{-0.05f, -1.0f, -1.0f}, {0.05f, -1.0f, -1.0f}, {0.0f, 0.0f, -1.0f},
                                              {-0.05f, -1.0f, 1.0f},  {0.05f, -1.0f, 1.0f},  {0.0f, 0.0f, 1.0f}};
    return phys_geom::convex_hull::build_convex_mesh(points, false).mesh;
}

TEST(SteepHullFace, OneContactAtTheWitness) {
    const HullStore store = store_of({build(wedge_mesh())});
    const Shape wedge = shape::ConvexHull{store.ids[0]};
    // Each shape's lowest point 0.05 below the edge y = 0.
    const std::vector<std::pair<Shape, float>> shapes{
        {cuboid(0.2f, 0.2f, 0.2f), 0.2f}, {capsule(0.3f, 0.2f), 0.5f}, {cylinder(0.3f, 0.2f), 0.3f}};
    for (const auto& [shape, bottom] : shapes) {
        SCOPED_TRACE(bottom);
        const ConvexContactManifold got =
            run_one(pair(shape, wedge, {0.0f, -(bottom - 0.05f), 0.0f}), 0.01f, store.container);
        ASSERT_EQ(got.count, 1u);
        EXPECT_EQ(got.contacts[0].feature_id, 0u);
        EXPECT_LT((got.normal - Eigen::Vector3f::UnitY()).norm(), tolerance);
        EXPECT_NEAR(got.contacts[0].depth, 0.05f, tolerance);
        EXPECT_NEAR(got.contacts[0].offset.y(), -bottom, tolerance);
    }
}

}  // namespace
}  // namespace phys_collision::testing

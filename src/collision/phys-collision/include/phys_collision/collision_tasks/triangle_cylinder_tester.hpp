#pragma once

// Triangle (A) against cylinder (B), in the cylinder's frame. The normal is
// the face normal when the cylinder's deepest point along it lies over the
// triangle, otherwise the minimum-depth search's. Within 45 degrees of the
// axis the facing cap is clipped against the triangle (up to four contacts);
// otherwise up to two contacts lie along the edge the side leans on, or along
// the side line projected onto the face. The plain triangle is one-sided.
// The height-field variant drops a cylinder whose centre lies at most 0.01
// in front of the facet (or behind it) outside the facet's prism, and pushes
// one inside the prism out along the facet normal: one contact (feature id
// `kRecoveryFeatureId`) at the cylinder's surface point against the normal, as deep as that
// point lies from the centre, decided lane by lane.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<TriangleWide, CylinderWide> {
    static void test(const TriangleWide& a, const CylinderWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

template <>
struct ShapeWideTester<HFieldTriangleWide, CylinderWide> {
    static void test(const HFieldTriangleWide& a, const CylinderWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

#pragma once

// Cuboid (A) against one triangle (B): the separating axis of least overlap
// among the triangle's normal, the cuboid's face axes and the nine edge
// crossings; the cuboid face turned to the triangle is clipped against it
// and up to four of the candidates (face corners over the triangle, triangle
// edge points over the face) are kept. The plain triangle is one-sided. The
// height-field variant gives a cuboid whose centre lies within 0.01 in front
// of the facet, or behind it, inside the facet's prism one push-out contact
// (feature id `kRecoveryFeatureId`), decided lane by lane, and nothing outside the prism.
//
// Feature ids: a face corner [y > 0] + 2·[z > 0] + 8·[x > 0] in the cuboid's
// frame, so that no two corners of one face share an id; 4, 5, 6 points of
// the edges ab, bc, ca.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<CuboidWide, TriangleWide> {
    static void test(const CuboidWide& a, const TriangleWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

template <>
struct ShapeWideTester<CuboidWide, HFieldTriangleWide> {
    static void test(const CuboidWide& a, const HFieldTriangleWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

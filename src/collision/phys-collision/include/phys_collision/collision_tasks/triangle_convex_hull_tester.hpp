#pragma once

// Triangle (A) against convex hull (B), in hull coordinates. The normal is
// the face normal when the hull's deepest point against it lies over the
// triangle, otherwise the minimum-depth search's; the hull face turned to the
// triangle is clipped against it and up to four of the candidates are kept,
// on the triangle. The plain triangle is one-sided. The height-field variant
// keeps within 60 degrees of the facet normal, drops a hull whose origin
// lies at most 0.01 in front of the facet (or behind it) with its centre
// outside the facet's prism, and pushes one with its centre inside out along
// the facet normal (feature id `kRecoveryFeatureId`), decided lane by lane.
//
// Feature ids: 2j for the far end and 2j + 1 for the near end of the kept
// part of triangle edge j; 512 + the vertex's index for a hull face vertex
// over the triangle.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<TriangleWide, ConvexHullWide> {
    static void test(const TriangleWide& a, const ConvexHullWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

template <>
struct ShapeWideTester<HFieldTriangleWide, ConvexHullWide> {
    static void test(const HFieldTriangleWide& a, const ConvexHullWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

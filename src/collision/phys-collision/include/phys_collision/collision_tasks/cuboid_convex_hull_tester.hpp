#pragma once

// Cuboid against hull: the minimum-depth search (hull first) gives the
// normal; the cuboid face most aligned with it is the reference face, the
// hull face picked at the witness the incident face, whose edges are clipped
// against the reference face's side planes; reference corners inside the
// incident face are added, and at most four contacts are kept. A hull face
// too steep to the normal gives one contact at the witness point instead.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<CuboidWide, ConvexHullWide> {
    static void test(const CuboidWide& a, const ConvexHullWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

#pragma once

// Hull against hull: the minimum-depth search (B first) gives the normal;
// A's face at the witness is the reference face, B's the incident face,
// whose edges are clipped against the reference face's side planes. At most
// four contacts, on A's surface.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<ConvexHullWide, ConvexHullWide> {
    static void test(const ConvexHullWide& a, const ConvexHullWide& b, const PairWideView& pair, Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

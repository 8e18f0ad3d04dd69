#pragma once

// Sphere against hull: the minimum-depth search with the hull first gives
// one contact, the sphere's deepest point along the search normal.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<SphereWide, ConvexHullWide> {
    static void test(const SphereWide& a, const ConvexHullWide& b, const PairWideView& pair, Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

#pragma once

// Hull against infinite plane: the hull's deepest vertex toward the plane
// admits the lane, the hull face picked at that vertex is the contact face,
// and its vertices within the margin, reduced to four, are the contacts.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<ConvexHullWide, InfinitePlaneWide> {
    static void test(const ConvexHullWide& a, const InfinitePlaneWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

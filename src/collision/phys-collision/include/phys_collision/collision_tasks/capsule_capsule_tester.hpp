#pragma once

// Capsule against capsule: the closest points of the two axis segments give
// the normal; nearly coplanar axes widen the contact to the facing interval
// (two contacts). Reported at depth exactly minus the margin too.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<CapsuleWide, CapsuleWide> {
    static void test(const CapsuleWide& a, const CapsuleWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

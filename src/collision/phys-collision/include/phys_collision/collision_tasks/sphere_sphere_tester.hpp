#pragma once

// Sphere against sphere: one contact on the line of centres. Reported when the
// depth exceeds minus the margin (strict).

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<SphereWide, SphereWide> {
    static void test(const SphereWide& a, const SphereWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

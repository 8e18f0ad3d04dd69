#pragma once

// Sphere against cuboid: one contact toward the cuboid's closest point, or out
// through the nearest face when the centre is inside (ties to x, then y).
// Reported when the depth exceeds minus the margin (strict).

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<SphereWide, CuboidWide> {
    static void test(const SphereWide& a, const CuboidWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

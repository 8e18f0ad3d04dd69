#pragma once

// Sphere against infinite plane (solid below): one contact along the plane's
// normal. Reported when the depth exceeds minus the margin (strict).

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<SphereWide, InfinitePlaneWide> {
    static void test(const SphereWide& a, const InfinitePlaneWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

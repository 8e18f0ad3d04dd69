#pragma once

// Ellipsoid against infinite plane: one contact at the ellipsoid's support point
// into the plane. Reported when the depth exceeds minus the margin (strict).

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<EllipsoidWide, InfinitePlaneWide> {
    static void test(const EllipsoidWide& a, const InfinitePlaneWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

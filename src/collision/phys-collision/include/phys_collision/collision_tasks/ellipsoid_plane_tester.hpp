#pragma once

// Ellipsoid against infinite plane: one contact at the ellipsoid's support point
// into the plane. Reported when the depth exceeds minus the margin (strict).

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"

namespace phys_collision::collision_tasks {

struct EllipsoidPlaneTester {
    static void test(const EllipsoidWide& a, const InfinitePlaneWide& b, const PairWideView& pair, Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

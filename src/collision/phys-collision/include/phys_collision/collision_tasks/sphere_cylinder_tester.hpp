#pragma once

// Sphere against solid cylinder: one contact toward the closest point, or out
// through the nearer of cap and side when the centre is inside (ties to the
// cap). Reported at depth exactly minus the margin too (non-strict).

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<SphereWide, CylinderWide> {
    static void test(const SphereWide& a, const CylinderWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

#pragma once

// Capsule against infinite plane: each end of the axis segment is one contact,
// slot 0 the upper end (id 0), slot 1 the lower (id 1). Reported when the
// depth exceeds minus the margin (strict).

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<CapsuleWide, InfinitePlaneWide> {
    static void test(const CapsuleWide& a, const InfinitePlaneWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

#pragma once

// Cylinder against infinite plane: each cap gives at most one contact (its centre
// when upright, else its lowest rim point), slot 0 the top cap (id 0), slot 1
// the bottom (id 1). A point at height exactly the margin is a contact.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<CylinderWide, InfinitePlaneWide> {
    static void test(const CylinderWide& a, const InfinitePlaneWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

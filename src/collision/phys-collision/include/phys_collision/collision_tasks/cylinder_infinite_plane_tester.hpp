#pragma once

// Cylinder against infinite plane. A cylinder standing on a cap (its axis
// within 45 degrees of the normal) touches at four points of that cap's rim,
// a quarter turn apart: the lowest one in the cap's slot (0 for the top cap,
// 1 for the bottom), the opposite one in the other cap's slot, the two
// sideways ones in slots 2 and 3; one point could not hold it upright.
// Otherwise each cap gives its lowest rim point, in its own slot. A point at
// height exactly the margin is a contact.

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

#pragma once

// Cuboid against cylinder: the minimum-depth search (cylinder first) gives
// the normal; a cap facing it takes the cuboid's reference face clipped
// against the cap disc plus interior cap points, reduced to four; a side
// facing it takes the side line through the witness clipped against the
// face (two contacts). A search depth exactly minus the margin continues.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<CuboidWide, CylinderWide> {
    static void test(const CuboidWide& a, const CylinderWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

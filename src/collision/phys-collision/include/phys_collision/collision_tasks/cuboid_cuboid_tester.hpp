#pragma once

// Cuboid against cuboid: a separating-axis search over the 15 axes gives the
// overlap and normal; the contacts come from clipping the edges of B's face
// most facing the normal against A's face and projecting A's face corners
// onto B's face, reduced to four. A lane whose overlap is exactly minus the
// margin is tested; its candidates must be strictly deeper.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<CuboidWide, CuboidWide> {
    static void test(const CuboidWide& a, const CuboidWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

#pragma once

// Cuboid against infinite plane: the cuboid's vertices closer than the margin
// (strict), the four deepest, deepest first, depths within 1 µm of each other
// by vertex number.
// Vertex number bits: 4 when x is negative, 2 for y, 1 for z.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<CuboidWide, InfinitePlaneWide> {
    static void test(const CuboidWide& a, const InfinitePlaneWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

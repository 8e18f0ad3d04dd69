#pragma once

// Capsule against cuboid: the least deep of the three box edges nearest the
// capsule and the three faces facing it gives the normal; the capsule axis,
// projected along it onto the box face most aligned with it and clipped to
// that face (widened slightly), gives up to two contacts. Reported at depth
// exactly minus the margin too.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<CapsuleWide, CuboidWide> {
    static void test(const CapsuleWide& a, const CuboidWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

#pragma once

// Cylinder against cylinder: the minimum-depth search (B first) gives the
// normal; by which caps face it, contacts span the overlap of the two cap
// discs (up to four), a side line's chord through a cap disc (two), or the
// shared height range of two sides (two). A search depth exactly minus the
// margin is no contact; contact depths exactly minus the margin are kept.
// The runner clears the contact flags first; lanes without contact are not
// written.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<CylinderWide, CylinderWide> {
    static void test(const CylinderWide& a, const CylinderWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

#pragma once

// Cylinder against hull: the minimum-depth search (hull first) gives the
// normal and the hull face picked at the witness. Within 45 degrees of the
// axis, that face is projected onto the cap facing the hull and clipped by
// its rim circle, with the cap's sample points inside it, reduced to four
// contacts; otherwise the cylinder's side line through its deepest point is
// clipped against the face, giving up to two. A face too steep to the normal
// gives one contact at the witness point. Every contact is kept only above
// −margin.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<CylinderWide, ConvexHullWide> {
    static void test(const CylinderWide& a, const ConvexHullWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

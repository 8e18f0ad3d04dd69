#pragma once

// Ellipsoid pairs through the minimum-depth search: one contact per pair, on
// shape A's surface, feature id 0. The search runs in shape B's frame with B
// at the origin; triangles count as flat convex sets touched from either side.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

namespace ellipsoid_tester {

/// Shape A first, as the batch stores the pair.
template <class A, class B>
struct EllipsoidTootbirdTest {
    static void test(const A& a, const B& b, const PairWideView& pair, Convex4ContactManifoldWide& out);
};

}  // namespace ellipsoid_tester

template <>
struct ShapeWideTester<SphereWide, EllipsoidWide> : ellipsoid_tester::EllipsoidTootbirdTest<SphereWide, EllipsoidWide> {
};
template <>
struct ShapeWideTester<EllipsoidWide, EllipsoidWide>
    : ellipsoid_tester::EllipsoidTootbirdTest<EllipsoidWide, EllipsoidWide> {};
template <>
struct ShapeWideTester<EllipsoidWide, CapsuleWide> : ellipsoid_tester::EllipsoidTootbirdTest<EllipsoidWide, CapsuleWide> {
};
template <>
struct ShapeWideTester<EllipsoidWide, CuboidWide> : ellipsoid_tester::EllipsoidTootbirdTest<EllipsoidWide, CuboidWide> {
};
template <>
struct ShapeWideTester<EllipsoidWide, CylinderWide>
    : ellipsoid_tester::EllipsoidTootbirdTest<EllipsoidWide, CylinderWide> {};
template <>
struct ShapeWideTester<EllipsoidWide, ConvexHullWide>
    : ellipsoid_tester::EllipsoidTootbirdTest<EllipsoidWide, ConvexHullWide> {};
template <>
struct ShapeWideTester<EllipsoidWide, TriangleWide>
    : ellipsoid_tester::EllipsoidTootbirdTest<EllipsoidWide, TriangleWide> {};
template <>
struct ShapeWideTester<EllipsoidWide, HFieldTriangleWide>
    : ellipsoid_tester::EllipsoidTootbirdTest<EllipsoidWide, HFieldTriangleWide> {};

}  // namespace phys_collision::collision_tasks

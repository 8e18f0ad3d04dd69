#pragma once

// Sphere against one triangle, one contact at most: the triangle's closest
// point to the centre decides the normal, except where the centre lies on or
// behind the triangle's plane over it, which pushes out along the front
// normal (the triangle is one-sided). The height-field variant takes that
// face case already within 0.01 in front of a facet, with depth r and a point
// 2r below the centre (feature id `kRecoveryFeatureId`).

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

#include "lanes/vec3x4.hpp"

namespace phys_collision::collision_tasks {

namespace sphere_triangle_tester {

/// Region ids: 0 face, 1 to 3 vertices a, b, c, 4 to 6 edges ab, bc, ca.
struct TriangleFeatureWide {
    lanes::Vec3x4 closest_point;
    lanes::F32x4 distance_squared;
    lanes::U32x4 feature;
};

/// The point of triangle (a, b, c) closest to `p`, and its region.
TriangleFeatureWide classify_point_triangle_feature_wide(const lanes::Vec3x4& p, const lanes::Vec3x4& a,
                                                         const lanes::Vec3x4& b, const lanes::Vec3x4& c);

}  // namespace sphere_triangle_tester

template <>
struct ShapeWideTester<SphereWide, TriangleWide> {
    static void test(const SphereWide& a, const TriangleWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

template <>
struct ShapeWideTester<SphereWide, HFieldTriangleWide> {
    static void test(const SphereWide& a, const HFieldTriangleWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

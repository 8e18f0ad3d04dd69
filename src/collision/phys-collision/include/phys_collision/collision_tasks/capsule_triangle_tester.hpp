#pragma once

// Capsule (A) against one triangle (B): the least overlap among the face
// normal and the three edge directions gives the normal; up to two contacts
// follow on the chosen edge or on the face, placed on the triangle. The
// triangle is one-sided. The height-field variant drops a capsule whose
// centre lies at most 0.01 in front of the facet (or behind it) outside the
// facet's prism, and gives one inside the prism a single push-out contact
// along the facet normal (feature id `kRecoveryFeatureId`), decided lane by lane.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

#include "lanes/vec3x4.hpp"

namespace phys_collision::collision_tasks {

namespace capsule_triangle_tester {

/// The capsule measured against one edge, in the triangle's centred frame.
struct EdgeTestResult {
    lanes::Vec3x4 normal;
    lanes::F32x4 depth, axis_param, edge_param, edge_lower, edge_upper;
    lanes::Vec3x4 edge_dir;
};

EdgeTestResult test_edge(const lanes::Vec3x4& a, const lanes::Vec3x4& b, const lanes::Vec3x4& c,
                         const lanes::Vec3x4& n, const lanes::Vec3x4& s, const lanes::Vec3x4& edge,
                         const lanes::Vec3x4& p, lanes::F32x4 h, const lanes::Vec3x4& u);

}  // namespace capsule_triangle_tester

template <>
struct ShapeWideTester<CapsuleWide, TriangleWide> {
    static void test(const CapsuleWide& a, const TriangleWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

template <>
struct ShapeWideTester<CapsuleWide, HFieldTriangleWide> {
    static void test(const CapsuleWide& a, const HFieldTriangleWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks

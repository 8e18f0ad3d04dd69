/*
 * Produces a single contact for a sphere or ellipsoid against another shape by running one
 * iterative minimum-depth search in B's frame. The pose of A is expressed relative to B, the
 * search starts along the line between the centres, and the result is rotated back to world axes
 * and measured from A's centre.
 */
#include "phys_collision/collision_tasks/ellipsoid_tester.hpp"

#include "phys_collision/collision_tasks/tootbird.hpp"
#include "phys_collision/collision_tasks/triangle_support.hpp"
#include "phys_collision/shapes/convex_hull/wide.hpp"

#include <type_traits>

namespace phys_collision::collision_tasks::ellipsoid_tester {

using lanes::F32x4;
using lanes::Mask4;
using lanes::Vec3x4;

template <class A, class B>
void EllipsoidTootbirdTest<A, B>::test(const A& a, const B& b, const PairWideView& pair,
                                       Convex4ContactManifoldWide& out) {
    const lanes::Mat3x4 rb = pair.rotation_b.to_matrix();
    // A sphere looks the same in any orientation, so its rotation is not read.
    const lanes::Mat3x4 ra = std::is_same_v<A, SphereWide> ? lanes::Quat3x4::identity().to_matrix()
                                                            : pair.rotation_a.to_matrix();
    const lanes::Mat3x4 relative{rb.transpose_mul(ra.c0), rb.transpose_mul(ra.c1), rb.transpose_mul(ra.c2)};
    const Vec3x4 t = -rb.transpose_mul(pair.offset);
    const F32x4 distance = lanes::length(t);
    const Vec3x4 up{F32x4(), F32x4::splat(1.0f), F32x4()};
    // Coinciding centres give no direction, so the search starts from +y instead.
    const Vec3x4 initial = lanes::select(distance > F32x4::splat(1e-8f), t * (F32x4::splat(1.0f) / distance), up);

    const Mask4 live = Mask4::first_lanes(pair.pair_count);
    tootbird::MinimumDepthConfig config;
    config.inactive_lanes = ~live;
    config.minimum_depth_threshold = -pair.margin;
    config.convergence_threshold = F32x4::splat(1e-5f);
    config.max_iterations = 25;
    config.shape_container = pair.container;
    config.extrapolate_normal = true;
    // B is the search's first shape, so `witness_on_a` below is a point on B.
    const tootbird::MinimumDepthResult found =
        tootbird::find_minimum_depth(b, a, tootbird::RelativePose<lanes::Mat3x4>{t, relative}, initial, config);

    const Vec3x4 normal = rb * found.normal;
    out.normal = normal;
    // Subtracting the depth along the normal carries that point over to A's surface. Unused lanes
    // are written too, but their flag stays clear.
    out.write_slot(0, rb * found.witness_on_a + pair.offset - normal * found.depth, found.depth, lanes::U32x4(),
                   live & (found.depth >= -pair.margin));
}

// The template body is defined here, so a pair used elsewhere links only if it is listed.
template struct EllipsoidTootbirdTest<SphereWide, EllipsoidWide>;
template struct EllipsoidTootbirdTest<EllipsoidWide, EllipsoidWide>;
template struct EllipsoidTootbirdTest<EllipsoidWide, CapsuleWide>;
template struct EllipsoidTootbirdTest<EllipsoidWide, CuboidWide>;
template struct EllipsoidTootbirdTest<EllipsoidWide, CylinderWide>;
template struct EllipsoidTootbirdTest<EllipsoidWide, ConvexHullWide>;
template struct EllipsoidTootbirdTest<EllipsoidWide, TriangleWide>;
template struct EllipsoidTootbirdTest<EllipsoidWide, HFieldTriangleWide>;

}  // namespace phys_collision::collision_tasks::ellipsoid_tester

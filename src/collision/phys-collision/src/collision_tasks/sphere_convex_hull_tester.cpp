/*
 * Finds the contact between a sphere and a convex hull by an iterative minimum-depth search, four
 * pairs at a time. The search runs in the hull's shifted frame, with the hull as its first shape
 * and the sphere as its second, and the result is rotated and moved back into the pair's frame.
 */
#include "phys_collision/collision_tasks/sphere_convex_hull_tester.hpp"

#include "convex_hull_tester_common.hpp"
#include "pair_count_guard.hpp"

#include "phys_collision/shapes/convex_hull/wide.hpp"

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Vec3x4;

void ShapeWideTester<SphereWide, ConvexHullWide>::test(const SphereWide& a, const ConvexHullWide& b,
                                                       const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const shapes::ShapeContainer& container =
        container_or_panic(pair.container, "ShapeContainer is required for ConvexHullWide");
    // Must come before pair_count is passed to the hull look-ups below.
    require_pair_count_in_range(pair);
    const Vec3x4 shift = get_convexhull_shift_wide(b, container, pair.pair_count);
    const lanes::Mat3x4 rotation = pair.rotation_b.to_matrix();
    const Vec3x4 centre = -rotation.transpose_mul(pair.offset) - shift;
    const Vec3x4 initial = hull_common::unit_or_up(centre - get_center(b, container, pair.pair_count));
    // Scales with the smaller shape: radius 0.5 against hull size 2 gives 5e-6.
    const F32x4 tolerance = lanes::min(a.radius, hull_sizes(b, container, pair.pair_count)) * F32x4::splat(1e-5f);
    const lanes::Mat3x4 unrotated{{F32x4::splat(1.0f), F32x4(), F32x4()},
                                  {F32x4(), F32x4::splat(1.0f), F32x4()},
                                  {F32x4(), F32x4(), F32x4::splat(1.0f)}};
    // The pose needs no rotation because the centre is already expressed in the hull's axes and a
    // sphere looks the same from every side.
    const auto found = tootbird::find_minimum_depth(
        b, a, tootbird::RelativePose<lanes::Mat3x4>{centre, unrotated}, initial,
        hull_common::search_config(pair.margin, pair.pair_count, tolerance, container, true));

    const Vec3x4 normal = rotation * found.normal;
    out.normal = normal;
    // The first three terms place the hull's witness relative to the sphere's centre; stepping
    // back by the depth along the normal moves it to the sphere's side of the contact.
    const Vec3x4 offset = rotation * shift + pair.offset + rotation * found.witness_on_a - normal * found.depth;
    out.write_slot(0, offset, found.depth, lanes::U32x4(), -pair.margin <= found.depth);
}

}  // namespace phys_collision::collision_tasks

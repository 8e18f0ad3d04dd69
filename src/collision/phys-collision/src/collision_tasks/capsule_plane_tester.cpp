/*
 * Measures both ends of a capsule's axis segment against an infinite plane, four pairs at a time,
 * and writes one contact slot per end.
 */
#include "phys_collision/collision_tasks/capsule_plane_tester.hpp"

#include "phys_collision/collision_tasks/plane_normal.hpp"

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Vec3x4;

void ShapeWideTester<CapsuleWide, InfinitePlaneWide>::test(const CapsuleWide& a, const InfinitePlaneWide&,
                                                           const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const Vec3x4 axis = pair.rotation_a.axis_y();
    const Vec3x4 normal = plane_normal(pair.rotation_b);
    const F32x4& hl = a.half_height;
    const F32x4& r = a.radius;
    const F32x4 height = -lanes::dot(pair.offset, normal);
    const F32x4 slope = lanes::dot(axis, normal);
    // The nearer an end is to the plane, the larger its depth: with radius 0.5, half height 1,
    // centre height 1.4 and slope 1, the lower end gives 0.5 - 0.4 = 0.1 and the upper 0.5 - 2.4 =
    // -1.9.
    const F32x4 upper_depth = r - (height + hl * slope);
    const F32x4 lower_depth = r - (height - hl * slope);
    const F32x4 least = -pair.margin;
    out.normal = normal;
    out.write_slot(0, axis * hl - normal * r, upper_depth, lanes::U32x4::splat(0), least < upper_depth);
    out.write_slot(1, axis * -hl - normal * r, lower_depth, lanes::U32x4::splat(1), least < lower_depth);
}

}  // namespace phys_collision::collision_tasks

/*
 * Computes the contact of two spheres, four pairs at a time, with the normal pointing from B to A
 * and the contact on A's surface.
 */
#include "phys_collision/collision_tasks/sphere_sphere_tester.hpp"

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Vec3x4;

void ShapeWideTester<SphereWide, SphereWide>::test(const SphereWide& a, const SphereWide& b, const PairWideView& pair,
                                                   Convex4ContactManifoldWide& out) {
    const Vec3x4& o = pair.offset;
    const F32x4 length = lanes::length(o);
    // Coincident centres (or a NaN distance) push along +Y.
    const Vec3x4 up{F32x4(), F32x4::splat(1.0f), F32x4()};
    // Radii 1 and 0.5 with offset (1.2, 0, 0) give normal -X, depth 0.3 and contact (1, 0, 0).
    const Vec3x4 normal = lanes::select(length > F32x4(), o * -(F32x4::splat(1.0f) / length), up);
    const F32x4 depth = a.radius + b.radius - length;
    out.normal = normal;
    out.write_slot(0, normal * -a.radius, depth, lanes::U32x4(), -pair.margin < depth);
}

}  // namespace phys_collision::collision_tasks

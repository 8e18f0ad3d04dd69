#include "phys_collision/collision_tasks/sphere_capsule_tester.hpp"

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Vec3x4;

void ShapeWideTester<SphereWide, CapsuleWide>::test(const SphereWide& a, const CapsuleWide& b, const PairWideView& pair,
                                                    Convex4ContactManifoldWide& out) {
    const lanes::Mat3x4 rotation = pair.rotation_b.to_matrix();
    const Vec3x4& axis = rotation.c1;
    const Vec3x4& o = pair.offset;
    const F32x4 t = lanes::clamp(-lanes::dot(axis, o), -b.half_height, b.half_height);
    // From the sphere's centre to the closest point of the core segment.
    const Vec3x4 e = o + axis * t;
    const F32x4 distance = lanes::length(e);
    // A centre on the segment leaves along the capsule's -X.
    const Vec3x4 normal = lanes::select(distance > F32x4(), -(e * (F32x4::splat(1.0f) / distance)), -rotation.c0);
    const F32x4 depth = b.radius + a.radius - distance;
    out.normal = normal;
    out.write_slot(0, normal * -a.radius, depth, lanes::U32x4(), -pair.margin < depth);
}

}  // namespace phys_collision::collision_tasks

#include "phys_collision/collision_tasks/sphere_cuboid_tester.hpp"

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Mask4;
using lanes::Vec3x4;

namespace {

// Clamped lower bound first, then the upper.
F32x4 clamp_low_first(F32x4 x, F32x4 h) { return lanes::min(lanes::max(x, -h), h); }

// +1 where the centre lies on the positive side (l < 0), -1 otherwise, on the chosen axis only.
F32x4 face_component(Mask4 chosen, F32x4 l) {
    const F32x4 sign = lanes::select(l < F32x4(), F32x4::splat(1.0f), F32x4::splat(-1.0f));
    return lanes::select(chosen, sign, F32x4());
}

}  // namespace

void ShapeWideTester<SphereWide, CuboidWide>::test(const SphereWide& a, const CuboidWide& b, const PairWideView& pair,
                                                   Convex4ContactManifoldWide& out) {
    const lanes::Mat3x4 rotation = pair.rotation_b.to_matrix();
    const Vec3x4& h = b.half_extents;
    // The offset in the cuboid's frame; the sphere's centre there is -l.
    const Vec3x4 l = rotation.transpose_mul(pair.offset);
    const Vec3x4 e{clamp_low_first(l.x, h.x) - l.x, clamp_low_first(l.y, h.y) - l.y, clamp_low_first(l.z, h.z) - l.z};
    const F32x4 distance = lanes::length(e);

    const Vec3x4 slack{h.x - lanes::abs(l.x), h.y - lanes::abs(l.y), h.z - lanes::abs(l.z)};
    const F32x4 least = lanes::min(slack.x, lanes::min(slack.y, slack.z));
    const Mask4 on_x = slack.x == least;
    const Mask4 on_y = and_not(slack.y == least, on_x);
    const Mask4 on_z = ~(on_x | on_y);
    const Vec3x4 inside_normal{face_component(on_x, l.x), face_component(on_y, l.y), face_component(on_z, l.z)};

    const Mask4 outside = distance != F32x4();
    const Vec3x4 local = lanes::select(outside, e * (F32x4::splat(1.0f) / distance), inside_normal);
    const F32x4 depth = lanes::select(outside, a.radius - distance, a.radius + least);
    const Vec3x4 normal = rotation * local;
    out.normal = normal;
    out.write_slot(0, normal * -a.radius, depth, lanes::U32x4(), -pair.margin < depth);
}

}  // namespace phys_collision::collision_tasks

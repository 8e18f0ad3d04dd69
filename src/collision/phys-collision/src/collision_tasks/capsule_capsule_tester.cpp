#include "phys_collision/collision_tasks/capsule_capsule_tester.hpp"

#include "phys_collision/collision_tasks/segment_rules.hpp"

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Mask4;
using lanes::U32x4;
using lanes::Vec3x4;

void ShapeWideTester<CapsuleWide, CapsuleWide>::test(const CapsuleWide& a, const CapsuleWide& b,
                                                     const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const F32x4 epsilon = F32x4::splat(1.1920929e-7f);
    const Vec3x4& c = pair.offset;
    const Vec3x4 da = pair.rotation_a.axis_y();
    const Vec3x4 db = pair.rotation_b.axis_y();
    const Vec3x4 xa = pair.rotation_a.to_matrix().c0;
    const SegmentPairClosest s = closest_points_of_segments(da, db, a.half_height, b.half_height, c);

    const Vec3x4 v = da * s.ta - (db * s.tb + c);
    const F32x4 distance = lanes::length(v);
    // Touching or crossing axes: A's local x axis.
    const Vec3x4 normal = lanes::select(distance > epsilon, v * (F32x4::splat(1.0f) / distance), xa);

    const F32x4 w = coplanarity_weight(da, db, normal, F32x4::splat(0.0025000002f), F32x4::splat(416.66666f));
    const F32x4 base = s.ta - s.ta * w;
    const F32x4 a0 = w * s.a_min + base;
    const F32x4 a1 = w * s.a_max + base;

    // Each end's separation is measured to the point of B that moves with it
    // from B's closest point. (Taking the point of B whose projection onto A
    // is the end instead misses B's closest point whenever that point is
    // clamped to B's end, and then overstates the separation of even a single
    // contact.)
    const F32x4 dadb = lanes::dot(da, db);
    const F32x4 inverse = F32x4::splat(1.0f) / dadb;
    const F32x4 dbn = lanes::dot(db, normal);
    const auto separation = [&](F32x4 t) {
        const F32x4 tb = lanes::clamp(s.tb + (t - s.ta) * inverse, s.b_min, s.b_max);
        return lanes::dot(da * t - c, normal) - dbn * tb;
    };
    // Perpendicular axes: both ends are at the closest distance.
    const Mask4 perpendicular = lanes::abs(dadb) < epsilon;
    const F32x4 s0 = lanes::select(perpendicular, distance, separation(a0));
    const F32x4 s1 = lanes::select(perpendicular, distance, separation(a1));
    const F32x4 radii = a.radius + b.radius;
    const F32x4 depth0 = radii - s0;
    const F32x4 depth1 = radii - s1;
    const F32x4 least = -pair.margin;

    out.normal = normal;
    out.write_slot(0, da * a0 - normal * a.radius, depth0, U32x4::splat(0), depth0 >= least);
    out.write_slot(1, da * a1 - normal * a.radius, depth1, U32x4::splat(1),
                   (depth1 >= least) & (a1 - a0 > a.half_height * epsilon));
}

}  // namespace phys_collision::collision_tasks

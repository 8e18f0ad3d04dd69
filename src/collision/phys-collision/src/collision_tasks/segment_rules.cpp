/*
 * Shared rules for shapes with straight axes or edges, computed for four pairs at once. One finds
 * the closest parameters of two segments together with the intervals in which they overlap, the
 * other weighs how nearly a direction lies in a plane.
 */
#include "phys_collision/collision_tasks/segment_rules.hpp"

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Vec3x4;

// Expects unit directions, with A's segment centred at the origin and B's at c. For parallel
// segments of half length 1, offset 1.5 along the axis, a spans 0.5 to 1 and b spans -1 to -0.5;
// the clamps then give ta 0.5 and tb -1, the same point.
SegmentPairClosest closest_points_of_segments(const Vec3x4& da, const Vec3x4& db, F32x4 ha, F32x4 hb,
                                              const Vec3x4& c) {
    const F32x4 dadb = lanes::dot(da, db);
    const F32x4 daoff = lanes::dot(da, c);
    const F32x4 dboff = lanes::dot(db, c);
    const F32x4 e = lanes::abs(dadb);
    // max passes over a NaN denominator to the floor.
    const F32x4 denominator = lanes::max(F32x4::splat(1.0f) - dadb * dadb, F32x4::splat(1e-15f));
    const F32x4 ta_u = (daoff - dboff * dadb) / denominator;
    const F32x4 tb_u = ta_u * dadb - dboff;
    SegmentPairClosest out;
    out.ta_unclamped = ta_u;
    out.a_min = lanes::clamp(daoff - hb * e, -ha, ha);
    out.a_max = lanes::clamp(daoff + hb * e, -ha, ha);
    out.b_min = lanes::clamp(-ha * e - dboff, -hb, hb);
    out.b_max = lanes::clamp(ha * e - dboff, -hb, hb);
    out.ta = lanes::clamp(ta_u, out.a_min, out.a_max);
    out.tb = lanes::clamp(tb_u, out.b_min, out.b_max);
    return out;
}

F32x4 coplanarity_weight(const Vec3x4& da, const Vec3x4& db, const Vec3x4& n, F32x4 hi2, F32x4 slope) {
    const Vec3x4 p = lanes::cross(db, n);
    const F32x4 p2 = lanes::length_squared(p);
    const F32x4 along = lanes::dot(da, p);
    const F32x4 sq = lanes::select(p2 < F32x4::splat(1e-10f), F32x4(), along * along / p2);
    return lanes::clamp((hi2 - sq) * slope, F32x4(), F32x4::splat(1.0f));
}

}  // namespace phys_collision::collision_tasks

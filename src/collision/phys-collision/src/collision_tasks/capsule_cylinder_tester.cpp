/*
 * Finds up to two contacts between a capsule and a cylinder, four pairs at a time, in the
 * cylinder's frame with its axis along y. An iteration finds the shortest offset from the cylinder
 * to the capsule's axis segment, which gives the normal. Where the segment touches or enters the
 * cylinder that offset vanishes, and the least overlap supplies normal and depth instead. Contacts
 * are then laid along the side, or on a cap when the normal faces it, and each gets its own depth.
 */
#include "phys_collision/collision_tasks/capsule_cylinder_tester.hpp"

#include "pair_count_guard.hpp"

#include "phys_collision/collision_tasks/common.hpp"
#include "phys_collision/collision_tasks/segment_rules.hpp"

#include <limits>

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Mask4;
using lanes::Mat3x4;
using lanes::U32x4;
using lanes::Vec3x4;

namespace capsule_cylinder_tester {

namespace {

/// The point of the solid cylinder nearest `s`.
Vec3x4 nearest_on_cylinder(const Vec3x4& s, const CylinderWide& cylinder) {
    // A point on the axis divides by zero here, but the `outside` mask discards the result. Points
    // inside come back unchanged, giving a zero offset.
    const F32x4 radial2 = s.x * s.x + s.z * s.z;
    const Mask4 outside = radial2 > cylinder.radius * cylinder.radius;
    const F32x4 scale = cylinder.radius / lanes::sqrt(radial2);
    return {lanes::select(outside, s.x * scale, s.x), lanes::clamp(s.y, -cylinder.half_height, cylinder.half_height),
            lanes::select(outside, s.z * scale, s.z)};
}

// Overlap of the capsule's bare axis segment with the cylinder; the caller adds the capsule's
// radius. The normal points from cylinder to capsule.
struct Calibrated {
    F32x4 depth;
    Vec3x4 normal;
};

/// For an axis that touches or enters the cylinder: out through the cap or
/// between the two axes, whichever overlap is smaller (the cap on ties).
Calibrated calibrate_normal_and_depth(const Vec3x4& axis, const Vec3x4& centre, const CylinderWide& cylinder,
                                      F32x4 half_length, const Vec3x4& o) {
    const F32x4 zero;
    const F32x4 one = F32x4::splat(1.0f);
    const F32x4& hh = cylinder.half_height;
    // Overlap of both shapes projected on y: a level segment at height 0.8 over a half height of 1
    // overlaps by 0.2.
    const F32x4 cap_depth = hh + lanes::abs(axis.y * half_length) - lanes::abs(centre.y);
    const Vec3x4 cap_normal{zero, lanes::select(centre.y > zero, one, -one), zero};
    const Vec3x4 up{zero, one, zero};
    const SegmentPairClosest s = closest_points_of_segments(axis, up, half_length, hh, o);
    const Vec3x4 v = centre + axis * s.ta - up * s.tb;
    const F32x4 length = lanes::length(v);
    // Axes that meet leave no direction between them, so x stands in.
    const Vec3x4 between = lanes::select(length > F32x4::splat(1e-7f), v * (one / length), Vec3x4{one, zero, zero});
    // The extents of segment, disc and cylinder height along `between`, less the distance of the
    // centres along it.
    const F32x4 axis_depth = lanes::abs(lanes::dot(axis, between)) * half_length +
                             cylinder.radius * lanes::sqrt(lanes::max(one - between.y * between.y, zero)) +
                             hh * lanes::abs(between.y) - lanes::dot(centre, between);
    const Mask4 through_side = axis_depth < cap_depth;
    return {lanes::select(through_side, axis_depth, cap_depth), lanes::select(through_side, between, cap_normal)};
}

struct CapContacts {
    Vec3x4 c0, c1;
    Mask4 two;
};

/// The capsule axis projected along n onto the facing cap, clipped to its disc.
CapContacts calibrate_cap_contacts(const Vec3x4& axis, const Vec3x4& centre, const CylinderWide& cylinder,
                                   const Vec3x4& n, F32x4 half_length) {
    const F32x4 zero;
    const F32x4 one = F32x4::splat(1.0f);
    // `projected` divides by n.y, so the results mean something only in lanes where the normal
    // faces a cap; the caller selects just those.
    const F32x4 e = lanes::select(n.y > zero, cylinder.half_height, -cylinder.half_height);
    const auto projected = [&](F32x4 s) {
        const Vec3x4 end = centre + axis * s;
        return end - n * ((end.y - e) / n.y);
    };
    const Vec3x4 first = projected(-half_length);
    const Vec3x4 last = projected(half_length);
    const F32x4 dx = last.x - first.x;
    const F32x4 dz = last.z - first.z;
    // Solves |first + u · (dx, dz)| = radius for u. With x from -2 to 2, z = 0 and radius 1: c =
    // 16, d = -8, the middle is 0.5 and the root 0.25, so u runs from 0.25 to 0.75 and x from -1
    // to 1. A negative discriminant is raised to zero, leaving the point nearest the disc's
    // centre.
    const F32x4 c = dx * dx + dz * dz;
    const F32x4 d = first.x * dx + first.z * dz;
    const F32x4 middle = -d / c;
    const F32x4 radius2 = cylinder.radius * cylinder.radius;
    const F32x4 root =
        lanes::sqrt(lanes::max(d * d - (first.x * first.x + first.z * first.z - radius2) * c, zero)) / c;
    // The segment projects to a single point when it runs along n; the divisions by c are then
    // void and u = 0 is used.
    const Mask4 point = c < F32x4::splat(1e-12f);
    const F32x4 u_in = lanes::select(point, zero, lanes::clamp(middle - root, zero, one));
    const F32x4 u_out = lanes::select(point, zero, lanes::clamp(middle + root, zero, one));
    return {{first.x + u_in * dx, e, first.z + u_in * dz}, {first.x + u_out * dx, e, first.z + u_out * dz},
            u_out - u_in > F32x4::splat(1e-5f)};
}

}  // namespace

// Returns the offset from the cylinder's nearest point to the segment's. `axis` must be a unit
// vector, and lanes set in `done` on entry do not hold up the loop.
Vec3x4 get_closest_offset_between_line_segment_and_cylinder(const Vec3x4& centre, const Vec3x4& axis,
                                                            const CapsuleWide& capsule, const CylinderWide& cylinder,
                                                            Mask4 done) {
    const F32x4& hl = capsule.half_height;
    const F32x4 converged = F32x4::splat(1e-7f) * hl;
    F32x4 t;
    F32x4 lo = -hl;
    F32x4 hi = hl;
    for (int pass = 0; pass < 12; ++pass) {
        const Vec3x4 s = centre + axis * t;
        const Vec3x4 q = nearest_on_cylinder(s, cylinder);
        // Projects the nearest point back onto the axis. If j is ahead of t, the minimum lies at j
        // or beyond, because the cylinder is convex; so j bounds the bracket on one side and the
        // old bound stays on the other.
        const F32x4 j = lanes::clamp(lanes::dot(axis, q - centre), lo, hi);
        done = done | (lanes::abs(j - t) < converged);
        if (done.all()) return s - q;
        const Mask4 ahead = j > t;
        lo = lanes::select(ahead, j, lo);
        hi = lanes::select(ahead, hi, j);
        // The bracket at least halves with each pass, from 2 · hl to at most hl / 2048 after
        // twelve. Finished lanes keep their t.
        t = lanes::select(done, t, (lo + hi) * F32x4::splat(0.5f));
    }
    const Vec3x4 s = centre + axis * t;
    return s - nearest_on_cylinder(s, cylinder);
}

}  // namespace capsule_cylinder_tester

void ShapeWideTester<CapsuleWide, CylinderWide>::test(const CapsuleWide& a, const CylinderWide& b,
                                                      const PairWideView& pair, Convex4ContactManifoldWide& out) {
    using namespace capsule_cylinder_tester;
    require_pair_count_in_range(pair);
    const F32x4 zero;
    const F32x4 one = F32x4::splat(1.0f);
    const F32x4& hl = a.half_height;
    const F32x4& ra = a.radius;
    const F32x4& hh = b.half_height;
    const F32x4& rb = b.radius;
    const F32x4 least = -pair.margin;

    // Everything below is in the cylinder's frame.
    const Mat3x4 rotation_b = pair.rotation_b.to_matrix();
    const Vec3x4 axis = rotation_b.transpose_mul(pair.rotation_a.axis_y());
    const Vec3x4 o = rotation_b.transpose_mul(pair.offset);
    const Vec3x4 centre = -o;
    const Mask4 inactive = ~Mask4::first_lanes(pair.pair_count);

    const Vec3x4 d = get_closest_offset_between_line_segment_and_cylinder(centre, axis, a, b, inactive);
    const F32x4 distance = lanes::length(d);
    const Mask4 degenerate = distance < F32x4::splat(1e-6f);
    Vec3x4 n = d * (one / distance);
    // `w` is the depth before the capsule's radius is added: a distance of 0.4 with radius 0.5
    // gives 0.1. Degenerate lanes get the largest float so that the margin test cannot drop them
    // before their overlap is known.
    F32x4 w = lanes::select(degenerate, F32x4::splat(std::numeric_limits<float>::max()), -distance);
    Mask4 dead = inactive | (w + ra < least);
    const Mask4 calibrate = and_not(degenerate, dead);
    if (calibrate.any()) {
        const Calibrated c = calibrate_normal_and_depth(axis, centre, b, hl, o);
        w = lanes::select(degenerate, c.depth, w);
        n = lanes::select(degenerate, c.normal, n);
        // Calibrated lanes now have a true depth and face the margin test again.
        dead = dead | (w + ra < least);
    }
    if (dead.all()) {
        out.flags[0] = Mask4();
        out.flags[1] = Mask4();
        return;
    }

    // Side contacts: the surface line facing n, spread along the axis as far
    // as the capsule lies parallel to it.
    const F32x4 reach = rb / lanes::sqrt(n.x * n.x + n.z * n.z);
    const Vec3x4 up{zero, one, zero};
    // The offset is moved out by n's radial part, stretched to length rb, so the capsule's axis is
    // paired with a line on the cylinder's side.
    const SegmentPairClosest s =
        closest_points_of_segments(axis, up, hl, hh, Vec3x4{o.x + n.x * reach, o.y, o.z + n.z * reach});
    const F32x4 wt = coplanarity_weight(axis, up, n, F32x4::splat(common::kSideSpreadEnd),
                                        F32x4::splat(common::kSideSpreadSlope));
    // Blends from the closest point (weight 0) to the full shared range (weight 1). With s.tb =
    // 0.2, a range of -1 to 1 and weight 0.5, the contacts sit at -0.4 and 0.6.
    const F32x4 base = s.tb - s.tb * wt;
    const F32x4 b0 = wt * s.b_min + base;
    const F32x4 b1 = wt * s.b_max + base;
    Vec3x4 c0{n.x * reach, b0, n.z * reach};
    Vec3x4 c1{n.x * reach, b1, n.z * reach};
    Mask4 two = lanes::abs(b0 - b1) >= hh * F32x4::splat(1e-5f);

    const Mask4 cap = and_not(common::presents_cap(n.y), dead);
    if (cap.any()) {
        const CapContacts on_cap = calibrate_cap_contacts(axis, centre, b, n, hl);
        c0 = lanes::select(cap, on_cap.c0, c0);
        c1 = lanes::select(cap, on_cap.c1, c1);
        two = lanes::select(cap, on_cap.two, two);
    }

    // Each contact's depth: from the capsule's axis line along n, plus the radius.
    const Vec3x4 mv = lanes::cross(lanes::cross(n, axis), axis);
    // `mv` is perpendicular to the capsule's axis, in the plane of n and that axis, so the
    // quotients below measure along n from the axis line to the contact. For a level axis at
    // height 1.4, n up and a contact at height 1, that is -0.4, and radius 0.5 makes the depth
    // 0.1.
    const F32x4 mn = lanes::dot(n, mv);
    // With the capsule's axis along n, `mn` vanishes and the quotient is void; slot 0 takes the
    // overall depth and slot 1 is switched off.
    const Mask4 along_axis = lanes::abs(mn) < F32x4::splat(1e-7f);
    const F32x4 depth0 = lanes::select(along_axis, w + ra, lanes::dot(mv, c0 + o) / mn + ra);
    const F32x4 depth1 = lanes::dot(mv, c1 + o) / mn + ra;

    const Vec3x4 normal = rotation_b * n;
    out.normal = normal;
    // Stepping back by the depth moves the contact from the cylinder's surface to the capsule's,
    // relative to the capsule's centre.
    out.write_slot(0, rotation_b * c0 + pair.offset - normal * depth0, depth0, U32x4::splat(0),
                   and_not(depth0 >= least, dead));
    out.write_slot(1, rotation_b * c1 + pair.offset - normal * depth1, depth1, U32x4::splat(1),
                   and_not(two & (depth1 >= least), dead | along_axis));
}

}  // namespace phys_collision::collision_tasks

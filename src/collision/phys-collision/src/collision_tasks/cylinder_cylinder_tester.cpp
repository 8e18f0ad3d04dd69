/*
 * Finds up to four contact points per lane between two cylinders, working in B's frame, where B
 * sits at the origin with its axis along y. Three minimum-depth searches give one depth, normal
 * and witness; the normal then sorts each lane into cap against cap, cap against side or side
 * against side. Each block fills its own lanes of the shared `points` and `flags`, and where A
 * shows its side, it also swaps the plane that depths are measured from. A last pass derives the
 * depths, falls back to the witness where the points are too shallow, and writes the result about
 * A's centre.
 */
#include "phys_collision/collision_tasks/cylinder_cylinder_tester.hpp"

#include "pair_count_guard.hpp"

#include "phys_collision/collision_tasks/common.hpp"
#include "phys_collision/collision_tasks/tootbird.hpp"

#include <array>
#include <cstdint>
#include <limits>

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Mask4;
using lanes::Mat3x4;
using lanes::U32x4;
using lanes::Vec3x4;

namespace {

struct Flat {
    F32x4 x, z;
};

struct Range {
    F32x4 t1, t2;
};

/// Where the line `start` + t·`direction` meets the circle of `radius` about
/// the origin; no range (both 0) for a direction shorter than 1e-6.
Range circle_range(const Flat& start, const Flat& direction, F32x4 radius) {
    // Solves qa·t² + 2·qb·t + qc = 0. Start (-2, 0), direction (1, 0) and radius 1 give qa 1, qb
    // -2, qc 3 and root 1, so t runs from 1 to 3. For a line that misses the circle, the negative
    // discriminant is raised to 0 and both ends fall on the point nearest the origin; the equal
    // ends then fail the callers' `<` tests, which drops the extra contact.
    const F32x4 zero;
    const F32x4 qa = direction.x * direction.x + direction.z * direction.z;
    const F32x4 qb = start.x * direction.x + start.z * direction.z;
    const F32x4 qc = start.x * start.x + start.z * start.z - radius * radius;
    const F32x4 root = lanes::sqrt(lanes::max(qb * qb - qa * qc, zero));
    const Mask4 short_line = qa < F32x4::splat(1e-12f);
    return {lanes::select(short_line, zero, (-qb - root) / qa), lanes::select(short_line, zero, (-qb + root) / qa)};
}

Vec3x4 flat_point(const Flat& p, F32x4 y) { return {p.x, y, p.z}; }

/// Two caps facing each other within this cosine keep their rim points.
constexpr float kNearParallelCaps = 0.9999f;
/// The rim points give way to the witness over 1 / this beyond that cosine.
constexpr float kCapRampSlope = 20000.0f;
/// How far (relative) the deepest rule-placed contact may fall short of the search's depth.
constexpr float kShortfall = 0.01f;

}  // namespace

void ShapeWideTester<CylinderWide, CylinderWide>::test(const CylinderWide& a, const CylinderWide& b,
                                                       const PairWideView& pair, Convex4ContactManifoldWide& out) {
    require_pair_count_in_range(pair);
    const F32x4 zero;
    const F32x4 one = F32x4::splat(1.0f);
    const F32x4& hh_a = a.half_height;
    const F32x4& r_a = a.radius;
    const F32x4& hh_b = b.half_height;
    const F32x4& r_b = b.radius;
    // A gap is a negative depth, so cylinders less than `margin` apart still count as touching.
    const F32x4 threshold = -pair.margin;

    // Everything below is in B's frame.
    const Mat3x4 rotation_b = pair.rotation_b.to_matrix();
    const Mat3x4 rotation_a = pair.rotation_a.to_matrix();
    const Mat3x4 r{rotation_b.transpose_mul(rotation_a.c0), rotation_b.transpose_mul(rotation_a.c1),
                   rotation_b.transpose_mul(rotation_a.c2)};
    // `pair.offset` runs from A's centre to B's, so its negative, rotated, is A's centre seen from
    // B.
    const Vec3x4 c = -rotation_b.transpose_mul(pair.offset);
    const F32x4 distance = lanes::length(c);
    const Vec3x4 start =
        lanes::select(distance > F32x4::splat(1e-10f), c * (one / distance), Vec3x4{zero, one, zero});
    const Mask4 inactive = ~Mask4::first_lanes(pair.pair_count);
    tootbird::MinimumDepthConfig config;
    config.inactive_lanes = inactive;
    config.minimum_depth_threshold = threshold;
    config.convergence_threshold =
        F32x4::splat(common::kSearchConvergence) * lanes::min(lanes::max(hh_a, r_a), lanes::max(hh_b, r_b));
    const tootbird::RelativePose<Mat3x4> pose{c, r};
    // Restarted from both caps facing the other cylinder: the search from the
    // centres can settle on a side where a cap overlaps less.
    const tootbird::MinimumDepthResult found = tootbird::shallower(
        tootbird::shallower(tootbird::find_minimum_depth(b, a, pose, start, config),
                            tootbird::find_minimum_depth(b, a, pose, tootbird::facing({zero, one, zero}, c), config)),
        tootbird::find_minimum_depth(b, a, pose, tootbird::facing(r.c1, c), config));
    const F32x4& d = found.depth;
    const Vec3x4& n = found.normal;
    // B is passed to the search first, so this witness lies on B although the field says `a`, and
    // the normal runs from B toward A.
    const Vec3x4& w = found.witness_on_a;
    const Mask4 contact = ~(inactive | (d <= threshold));
    // Leaves `out` untouched, flags included, when no lane is in contact.
    if (contact.none()) return;

    const Vec3x4& axis_a = r.c1;
    const F32x4 axis_dot = lanes::dot(axis_a, n);
    // With n running from B to A, the cap of A that faces B has its outward axis against n, while
    // B's facing cap lies on n's side.
    const Vec3x4 toward_b = lanes::select(axis_dot > zero, -axis_a, axis_a);
    const Vec3x4 cap_a = c + toward_b * hh_a;
    const F32x4 cap_b_y = lanes::select(n.y < zero, -hh_b, hh_b);
    const Vec3x4 deepest_a = w - n * d;
    // Stepping back from the witness by the depth gives A's deepest point; removing its part along
    // A's axis slides it along the same side line to A's half height. Distances along the axis
    // from here therefore span -hh_a to hh_a.
    const Vec3x4 mid_a = deepest_a - axis_a * lanes::dot(axis_a, deepest_a - c);
    const Vec3x4 radial_a = r.c0 * lanes::dot(r.c0, n) + r.c2 * lanes::dot(r.c2, n);
    const Vec3x4 side_normal_a = radial_a * (one / lanes::length(radial_a));

    const Mask4 cap_faces_a = common::presents_cap(axis_dot);
    const Mask4 cap_faces_b = common::presents_cap(n.y);
    // The three masks are disjoint and together make up `contact`, so the blocks below can run in
    // turn without overwriting each other's lanes.
    const Mask4 cap_cap = contact & cap_faces_a & cap_faces_b;
    const Mask4 cap_side = contact & (cap_faces_a ^ cap_faces_b);
    const Mask4 side_side = and_not(contact, cap_faces_a | cap_faces_b);

    // Along n onto A's cap plane, in A's frame about A's cap centre.
    const auto onto_cap_a = [&](const Vec3x4& x) {
        // `axis_dot` can be near 0 in lanes where A shows its side; what the division gives there
        // is dropped by the later selects. The same holds for `n.y` in the projection onto B's
        // cap.
        const Vec3x4 moved = x + n * (lanes::dot(axis_a, cap_a - x) / axis_dot) - cap_a;
        return Flat{lanes::dot(r.c0, moved), lanes::dot(r.c2, moved)};
    };
    const auto onto_cap_b = [&](const Vec3x4& x) {
        const Vec3x4 moved = x - n * ((x.y - cap_b_y) / n.y);
        return Flat{moved.x, moved.z};
    };
    // Projection along n keeps ratios along a line, so the t found in A's cap plane is also valid
    // on the unprojected line p0 + t·(p1 - p0).
    const auto range_on_cap_a = [&](const Vec3x4& p0, const Vec3x4& p1) {
        const Flat s = onto_cap_a(p0);
        const Flat e = onto_cap_a(p1);
        return circle_range(s, {e.x - s.x, e.z - s.z}, r_a);
    };

    // Contact points in B's frame, flags, and the depth plane of each lane.
    std::array<Vec3x4, 4> points{};
    std::array<Mask4, 4> flags{};
    // Default for the lanes where A shows its cap; the side cases replace both values below.
    Vec3x4 plane_normal = toward_b;
    Vec3x4 plane_point = cap_a;

    if (cap_cap.any()) {
        const F32x4 near_limit = F32x4::splat(kNearParallelCaps);
        const Mask4 near = cap_cap & ((lanes::abs(axis_dot) > near_limit) | (lanes::abs(n.y) > near_limit));
        flags[0] = cap_cap;
        Vec3x4 witness_on_cap{w.x, cap_b_y, w.z};
        if (near.none()) {
            points[0] = witness_on_cap;
        } else {
            // A's cap centre along n onto B's cap plane.
            const Flat p = onto_cap_b(cap_a);
            const F32x4 rho = lanes::sqrt(p.x * p.x + p.z * p.z);
            const Mask4 apart = rho > F32x4::splat(1e-14f);
            // Caps with a common centre have no direction between them, so x stands in.
            const Flat dir{lanes::select(apart, p.x / rho, one), lanes::select(apart, p.z / rho, zero)};
            const Flat q1{r_b * dir.x, r_b * dir.z};
            const Flat q2{-q1.x, -q1.z};
            // The overlap along B's diameter, from the rim nearest A's cap centre to the opposite
            // one. With both radii 1, parallel caps and centres 1 apart along x, q1 is (1, 0), q2
            // is (-1, 0) and the range is -0.5 to 0.5; clamped to 0 to 0.5, it gives the points x
            // = 1 and x = 0.
            const Range diameter = range_on_cap_a(flat_point(q1, cap_b_y), flat_point(q2, cap_b_y));
            const F32x4 t_lo = lanes::max(diameter.t1, zero);
            const F32x4 t_hi = lanes::min(diameter.t2, one);
            const auto on_diameter = [&](F32x4 t) {
                return Flat{q1.x + t * (q2.x - q1.x), q1.z + t * (q2.z - q1.z)};
            };
            // The radical chord of the two cap circles.
            const F32x4 half = F32x4::splat(0.5f) * (rho + (r_b * r_b - r_a * r_a) / rho);
            // Held between the two centres, because the radical line leaves that stretch when one
            // cap nearly covers the other. In the example above it is 0.5, and the chord ends at z
            // = ±0.866.
            const F32x4 h = lanes::min(lanes::max(half, zero), rho);
            const Flat m{h * dir.x, h * dir.z};
            const Flat e{dir.z, -dir.x};
            const Range chord_a = range_on_cap_a(flat_point(m, cap_b_y), flat_point({m.x + e.x, m.z + e.z}, cap_b_y));
            const Range chord_b = circle_range(m, e, r_b);
            // `e` has unit length and both ranges start at `m`, so they share one parameter and
            // can be intersected directly.
            const F32x4 c_lo = lanes::max(chord_a.t1, chord_b.t1);
            const F32x4 c_hi = lanes::min(chord_a.t2, chord_b.t2);
            std::array<Flat, 4> spots{on_diameter(t_lo), on_diameter(t_hi), Flat{m.x + c_lo * e.x, m.z + c_lo * e.z},
                                      Flat{m.x + c_hi * e.x, m.z + c_hi * e.z}};

            // Near-flat stacks keep the rim points; as the tilt grows the point
            // on the witness's side becomes the witness.
            const auto ramp = [&](F32x4 v) {
                // 0 up to a cosine of 0.9999, 0.5 at 0.999925 and 1 from 0.99995 on.
                return lanes::clamp((lanes::abs(v) - near_limit) * F32x4::splat(kCapRampSlope), zero, one);
            };
            // A product, so both caps must be nearly square to n before any rim point is kept in
            // full.
            const F32x4 blend = ramp(axis_dot) * ramp(n.y);
            const F32x4 pd = (w.x - m.x) * dir.x + (w.z - m.z) * dir.z;
            const F32x4 pe = (w.x - m.x) * e.x + (w.z - m.z) * e.z;
            const Mask4 along_dir = lanes::abs(pe) < lanes::abs(pd);
            // Marks one spot per lane: the one lying on the witness's side of the chord's middle,
            // along `dir` or along `e`, whichever offset is larger. Lanes that are not
            // near-parallel always mark spot 0; their blend is 0, so it becomes the witness
            // itself.
            const std::array<Mask4, 4> replaced{
                (along_dir & (pd > zero)) | ~near,
                and_not(and_not(along_dir, pd > zero), ~near),
                and_not(and_not(pe < zero, along_dir), ~near),
                and_not(and_not(pe >= zero, along_dir), ~near),
            };
            for (std::size_t k = 0; k < 4; ++k) {
                const Flat moved{w.x + blend * (spots[k].x - w.x), w.z + blend * (spots[k].z - w.z)};
                spots[k] = {lanes::select(replaced[k], moved.x, spots[k].x), lanes::select(replaced[k], moved.z, spots[k].z)};
                points[k] = flat_point(spots[k], cap_b_y);
            }
            const Mask4 spread = near & (t_lo < t_hi);
            flags[1] = spread;
            flags[2] = spread;
            flags[3] = spread & (c_lo < c_hi);
        }
    }

    if (cap_side.any()) {
        const Mask4 a_faces = cap_side & cap_faces_a;
        // A's cap: B's side line through the witness, by B's height.
        const Range across_a = range_on_cap_a(Vec3x4{w.x, zero, w.z}, Vec3x4{w.x, one, w.z});
        // B's cap: A's side line through its mid point, by the distance along A's axis.
        const Flat s = onto_cap_b(mid_a);
        const Flat e = onto_cap_b(mid_a + axis_a);
        const Flat step{e.x - s.x, e.z - s.z};
        const Range across_b = circle_range(s, step, r_b);
        const F32x4 t1 = lanes::select(a_faces, across_a.t1, across_b.t1);
        const F32x4 t2 = lanes::select(a_faces, across_a.t2, across_b.t2);
        const F32x4 hh = lanes::select(a_faces, hh_b, hh_a);
        // Only the lower end is clamped on both sides. A range wholly below -hh then has t_hi <
        // t_lo, and one beyond hh has both equal, so either way a single point remains, on the end
        // of the side line.
        const F32x4 t_lo = lanes::max(lanes::min(t1, hh), -hh);
        const F32x4 t_hi = lanes::min(t2, hh);
        const auto at = [&](F32x4 t) {
            return lanes::select(a_faces, Vec3x4{w.x, t, w.z}, Vec3x4{s.x + t * step.x, cap_b_y, s.z + t * step.z});
        };
        points[0] = lanes::select(cap_side, at(t_lo), points[0]);
        points[1] = lanes::select(cap_side, at(t_hi), points[1]);
        flags[0] = flags[0] | cap_side;
        flags[1] = flags[1] | (cap_side & (t_lo < t_hi));
        const Mask4 b_faces = and_not(cap_side, cap_faces_a);
        // Where B shows the cap, depth is measured from the tangent plane of A's side instead of
        // A's cap.
        plane_normal = lanes::select(b_faces, side_normal_a, plane_normal);
        plane_point = lanes::select(b_faces, mid_a, plane_point);
    }

    if (side_side.any()) {
        // The floor keeps the division finite for parallel axes, where no single height is
        // closest; the clamp to lo and hi then bounds the result.
        const F32x4 den = lanes::max(one - axis_a.y * axis_a.y, F32x4::splat(1e-15f));
        const F32x4 closest = mid_a.y - axis_a.y * (axis_a.x * mid_a.x + axis_a.z * mid_a.z) / den;
        // Half the height that A's side line covers on B's axis. With hh_a 2, parallel axes,
        // mid_a.y 1.5 and hh_b 1, the line spans -0.5 to 3.5 and the shared part is -0.5 to 1.
        const F32x4 reach = lanes::abs(axis_a.y) * hh_a;
        const F32x4 lo = lanes::clamp(mid_a.y - reach, -hh_b, hh_b);
        const F32x4 hi = lanes::clamp(mid_a.y + reach, -hh_b, hh_b);
        const F32x4 tc = lanes::clamp(closest, lo, hi);
        // The y part of n × axis_a: 0 when A's axis lies in the plane of n and B's axis, growing
        // as the cylinders cross.
        const F32x4 tilt = n.z * axis_a.x - n.x * axis_a.z;
        const F32x4 q = tilt * tilt / (n.x * n.x + n.z * n.z);
        const F32x4 ws =
            lanes::clamp((F32x4::splat(common::kSideSpreadEnd) - q) * F32x4::splat(common::kSideSpreadSlope), zero, one);
        // Full weight keeps both ends of the shared height. Crossing axes pull them toward the
        // closest height, and at weight 0 they coincide, which clears the second flag.
        const F32x4 y0 = lo * ws + tc * (one - ws);
        const F32x4 y1 = hi * ws + tc * (one - ws);
        points[0] = lanes::select(side_side, Vec3x4{w.x, y0, w.z}, points[0]);
        points[1] = lanes::select(side_side, Vec3x4{w.x, y1, w.z}, points[1]);
        flags[0] = flags[0] | side_side;
        flags[1] = flags[1] | (side_side & (y0 < y1));
        plane_normal = lanes::select(side_side, side_normal_a, plane_normal);
        plane_point = lanes::select(side_side, mid_a, plane_point);
    }

    const Vec3x4 normal = rotation_b * n;
    out.normal = lanes::select(contact, normal, out.normal);
    const F32x4 facing = lanes::dot(plane_normal, n);
    std::array<F32x4, 4> depths{};
    F32x4 deepest = F32x4::splat(std::numeric_limits<float>::lowest());
    for (std::size_t k = 0; k < 4; ++k) {
        // The distance along n for which `point - n * depth` lies on A's plane. With n = +y, A's
        // cap at 0.9 and B's at 1.0, it is -0.1 / -1 = 0.1.
        depths[k] = lanes::dot(plane_normal, points[k] - plane_point) / facing;
        deepest = lanes::select(flags[k], lanes::max(deepest, depths[k]), deepest);
    }
    // The rules above assume a flat face or a straight side toward the other
    // cylinder; where two rims meet their points fall short of the search's
    // depth, and the witness (at that depth) is the contact instead.
    const Mask4 short_of_search = contact & (deepest < d - F32x4::splat(kShortfall) * lanes::abs(d));
    // For d = 0.1 this applies once the deepest flagged point is below 0.099.
    points[0] = lanes::select(short_of_search, w, points[0]);
    depths[0] = lanes::select(short_of_search, d, depths[0]);
    flags[0] = flags[0] | short_of_search;
    for (std::size_t k = 1; k < 4; ++k) flags[k] = and_not(flags[k], short_of_search);
    for (std::size_t k = 0; k < 4; ++k) {
        const F32x4& depth = depths[k];
        // Moves the point from B's surface to A's along the normal, then expresses it from A's
        // centre in world axes.
        const Vec3x4 offset = rotation_b * points[k] + pair.offset - normal * depth;
        out.offsets[k] = lanes::select(contact, offset, out.offsets[k]);
        out.depths[k] = lanes::select(contact, depth, out.depths[k]);
        out.feature_ids[k] = lanes::select(contact, U32x4::splat(static_cast<std::uint32_t>(k)), out.feature_ids[k]);
        // Written without a select, so lanes out of contact get their flags cleared while their
        // other fields keep earlier values.
        out.flags[k] = flags[k] & (depth >= threshold);
    }
}

}  // namespace phys_collision::collision_tasks

/*
 * Builds contact manifolds between triangles and cylinders, up to four pairs at a time, in the
 * cylinder's frame with its axis along y. The cylinder's deepest point against the face, or a
 * minimum-depth search where that point misses the triangle, gives normal, depth and witness. The
 * normal then sends each accepted lane down one of two paths: a cap clips the triangle against its
 * circle for up to four contacts, while the side gives at most two along a line. Both write only
 * their own lanes of shared points, depths and flags. Terrain lanes that have sunk are overwritten
 * last, before everything is rotated back.
 */
#include "phys_collision/collision_tasks/triangle_cylinder_tester.hpp"

#include "phys_collision/collision_tasks/recovery_contact.hpp"

#include "lane_shorthand.hpp"

#include "phys_collision/collision_tasks/common.hpp"
#include "phys_collision/collision_tasks/cuboid_cuboid_tester_helper.hpp"
#include "phys_collision/collision_tasks/tootbird.hpp"
#include "phys_collision/collision_tasks/triangle_support.hpp"

#include <array>

namespace phys_collision::collision_tasks {

namespace {

using cuboid_cuboid_tester_helper::structure::Candidate;
using cuboid_cuboid_tester_helper::structure::Candidates;
using cuboid_cuboid_tester_helper::structure::DepthPlane;
using lanes::F32x4;
using lanes::Mask4;
using lanes::U32x4;
using lanes::Vec3x4;

using lane_shorthand::BIG;
using lane_shorthand::f;

// The triangle in the cylinder's frame: `g` is the centroid, `m` the unit face normal and `z` the
// height of the cylinder's centre above the face plane, negative behind it.
struct Frame {
    std::array<Vec3x4, 3> p;  // vertices a, b, c
    std::array<Vec3x4, 3> e;  // edge k from vertex k to vertex k + 1
    std::array<Vec3x4, 3> inward;
    Vec3x4 g, m;
    F32x4 z;
};

// A negative tolerance widens the prism and a positive one narrows it. The inward vectors have the
// length of their edges, so the tolerance scales with edge length.
Mask4 inside_prism(const Frame& k, const Vec3x4& q, F32x4 tolerance) {
    Mask4 inside = Mask4::splat(true);
    for (std::size_t i = 0; i < 3; ++i) inside = inside & (dot(q - k.p[i], k.inward[i]) >= tolerance);
    return inside;
}

// The two ends of a side contact line with their parameters; the ends count as separate contacts
// only while `t_a` is less than `t_b`.
struct SideContacts {
    Vec3x4 q0, q1;
    F32x4 t_a, t_b;
};

// Up to ten candidates: three entries, three exits and four rim points.
void cap_contacts(const Frame& k, const CylinderWide& cylinder, const Vec3x4& n, const Vec3x4& w, Mask4 cap,
                  Mask4 grazing, const PairWideView& pair, Convex4ContactManifoldWide& out, Vec3x4* points) {
    const F32x4 zero, one = f(1.0f);
    const F32x4 r = cylinder.radius;
    const F32x4 h = cylinder.half_height;
    const Mask4 lower = n.y < zero;
    // n points from the cylinder to the triangle, so its y sign names the cap that faces the
    // triangle.
    const F32x4 hc = lanes::select(lower, -h, h);
    const Vec3x4 face_normal{zero, lanes::select(lower, -one, one), zero};
    const Vec3x4 centre{zero, hc, zero};
    const Vec3x4 u1 = k.e[0] * (one / lanes::length(k.e[0]));
    // Candidates are held as two coordinates in the triangle's plane, measured from the centroid
    // along these axes.
    const Vec3x4 u2 = lanes::cross(u1, k.m);
    std::array<F32x4, 3> alpha, beta;
    std::array<Vec3x4, 3> moved;
    for (std::size_t i = 0; i < 3; ++i) {
        alpha[i] = dot(k.p[i] - k.g, u1);
        beta[i] = dot(k.p[i] - k.g, u2);
        // Slides each vertex along n onto the cap's plane. Lanes not on a cap may divide by zero
        // here, but `cap` masks their results.
        moved[i] = k.p[i] - n * ((k.p[i].y - hc) / n.y);
    }
    Candidates<10> list;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::size_t j = (i + 1) % 3;
        const F32x4 dx = moved[j].x - moved[i].x, dz = moved[j].z - moved[i].z;
        // The floor keeps a zero-length edge from dividing by zero.
        const F32x4 L = lanes::max(dx * dx + dz * dz, f(2e-38f));
        const F32x4 eta = moved[i].x * dx + moved[i].z * dz;
        const F32x4 tm = -eta / L;
        // Solves for where the edge's line meets the cap circle. With radius 1 and an edge from x
        // = -2 to x = 2 through the axis, L is 16, eta -8 and disc 16, so tm is 0.5, kappa 0.25
        // and the crossings fall at 0.25 and 0.75.
        const F32x4 disc = eta * eta - (moved[i].x * moved[i].x + moved[i].z * moved[i].z - r * r) * L;
        const F32x4 kappa = lanes::sqrt(lanes::max(disc, zero)) / L;
        const F32x4 t_in = lanes::clamp(tm - kappa, zero, one);
        const F32x4 t_out = lanes::clamp(tm + kappa, zero, one);
        const Mask4 crosses = cap & (disc >= zero);
        const auto at = [&](F32x4 t, std::uint32_t id) {
            return Candidate{alpha[i] + t * (alpha[j] - alpha[i]), beta[i] + t * (beta[j] - beta[i]), zero,
                             U32x4::splat(id)};
        };
        // An entry clamped to 0 is skipped: if the start vertex is inside the circle, the previous
        // edge's exit, clamped to 1, already supplies it. Ids 0 to 2 mark entries, 4 to 6 exits
        // and 8 to 11 rim points, so they never coincide.
        list.add(at(t_in, i), crosses & (t_in > zero) & (t_in < t_out), pair.pair_count);
        list.add(at(t_out, 4 + i), crosses & (t_out > zero), pair.pair_count);
    }
    // Grazing lanes are left out because projecting rim points onto the triangle divides by m·n,
    // which is near zero there.
    const Mask4 rim = and_not(cap, grazing);
    if (rim.any()) {
        const auto interior = common::generate_interior_points(cylinder, n, w);
        const F32x4 mn = dot(k.m, n);
        for (std::uint32_t j = 0; j < 4; ++j) {
            const Vec3x4 point{interior[j].x, hc, interior[j].z};
            // Distance along n from the cap point to the triangle's plane, then used to shift its
            // coordinates.
            const F32x4 tau = dot(k.m, k.g - point) / mn;
            const F32x4 u = dot(point - k.g, u1) + tau * dot(n, u1);
            const F32x4 v = dot(point - k.g, u2) + tau * dot(n, u2);
            Mask4 positive = Mask4::splat(true), negative = Mask4::splat(true);
            for (std::size_t i = 0; i < 3; ++i) {
                const std::size_t next = (i + 1) % 3;
                const F32x4 side = (u - alpha[i]) * (beta[next] - beta[i]) - (v - beta[i]) * (alpha[next] - alpha[i]);
                positive = positive & (side > zero);
                negative = negative & (side < zero);
            }
            // The point is inside when the three side tests share a sign, so the triangle's
            // winding does not matter.
            list.add(Candidate{u, v, zero, U32x4::splat(8 + j)}, rim & (positive | negative), pair.pair_count);
        }
    }
    const auto [bound, counts] = list.calculate_depths_and_get_max_count(
        DepthPlane{face_normal, centre - k.g, u1, u2}, -n, pair.pair_count, -pair.margin);
    std::array<Mask4, 4> flags{};
    list.reduce_by_make_max_area(-pair.margin, lanes::max(h, cylinder.radius), flags, bound, counts);
    for (std::size_t slot = 0; slot < 4; ++slot) {
        const Candidate& c = list.entries[slot];
        // Turns the kept coordinates back into points; lanes outside `cap` keep what they had.
        points[slot] = lanes::select(cap, k.g + u1 * c.x + u2 * c.y, points[slot]);
        out.depths[slot] = lanes::select(cap, c.depth, out.depths[slot]);
        out.feature_ids[slot] = lanes::select(cap, c.feature_id, out.feature_ids[slot]);
        out.flags[slot] = lanes::select(cap, flags[slot], out.flags[slot]);
    }
}

// `Terrain` swaps the rejection of cylinders behind the face for a recovery contact, and judges
// lanes near the face plane by face depth instead of the search's.
template <bool Terrain>
void run(const TriangleWide& tri, const CylinderWide& cylinder, const PairWideView& pair,
         Convex4ContactManifoldWide& out) {
    const F32x4 zero, one = f(1.0f);
    const F32x4 h = cylinder.half_height, r = cylinder.radius;
    const lanes::Mat3x4 ra = pair.rotation_a.to_matrix();
    const lanes::Mat3x4 rb = pair.rotation_b.to_matrix();
    const Vec3x4 t_off = rb.transpose_mul(pair.offset);
    Frame k;
    const auto local = [&](const Vec3x4& v) { return rb.transpose_mul(ra * v) - t_off; };
    k.p = {local(tri.a), local(tri.b), local(tri.c)};
    k.g = (k.p[0] + k.p[1] + k.p[2]) * f(0.33333334f);
    const Vec3x4 raw = lanes::cross(k.p[2] - k.p[0], k.p[1] - k.p[0]);
    k.m = raw * (one / lanes::length(raw));
    k.e = {k.p[1] - k.p[0], k.p[2] - k.p[1], k.p[0] - k.p[2]};
    for (std::size_t i = 0; i < 3; ++i) k.inward[i] = lanes::cross(k.e[i], k.m);
    k.z = -dot(k.m, k.g);

    const Mask4 live = Mask4::first_lanes(pair.pair_count);
    const Mask4 centre_inside = inside_prism(k, Vec3x4{}, Terrain ? f(-1e-6f) : zero);
    Mask4 rejected;
    if constexpr (!Terrain) {
        // The triangle is one-sided: a cylinder centre behind the face and within its prism gives
        // no contact.
        rejected = live & (k.z < zero) & centre_inside;
        if (and_not(live, rejected).none()) {
            out.clear_flags();
            return;
        }
    }

    // The cylinder's deepest point against the face.
    const F32x4 lambda = lanes::sqrt(k.m.x * k.m.x + k.m.z * k.m.z);
    const Mask4 tilted = lambda > f(1e-8f);
    // Support point in the direction -m: the radius along the horizontal part of -m, and the cap
    // on its y side. When m is parallel to the axis there is no horizontal part, so the cap's
    // centre stands in.
    const Vec3x4 s{lanes::select(tilted, r * -k.m.x / lambda, zero), lanes::select(-k.m.y > zero, h, -h),
                   lanes::select(tilted, r * -k.m.z / lambda, zero)};
    const F32x4 face_depth = dot(s - k.g, -k.m);
    const Mask4 takes_face = inside_prism(k, s, zero);
    Vec3x4 n = -k.m;
    F32x4 depth = face_depth;
    Vec3x4 w = s;
    const Mask4 searching = and_not(and_not(live, rejected), takes_face);
    if (searching.any()) {
        const lanes::Mat3x4 relative{rb.transpose_mul(ra.c0), rb.transpose_mul(ra.c1), rb.transpose_mul(ra.c2)};
        const F32x4 g_length = lanes::length(k.g);
        const Vec3x4 initial = lanes::select(g_length < f(1e-10f), Vec3x4{zero, one, zero}, k.g * (one / g_length));
        tootbird::MinimumDepthConfig config;
        // Lanes settled by the face are not marked inactive; their search results are discarded
        // below.
        config.inactive_lanes = ~live | rejected;
        config.minimum_depth_threshold = -pair.margin;
        config.convergence_threshold = lanes::max(h, r) * f(common::kSearchConvergence);
        config.max_iterations = 25;
        const tootbird::MinimumDepthResult found = tootbird::find_minimum_depth(
            cylinder, tri, tootbird::RelativePose<lanes::Mat3x4>{-t_off, relative}, initial, config);
        n = lanes::select(takes_face, n, found.normal);
        depth = lanes::select(takes_face, depth, found.depth);
        w = lanes::select(takes_face, w, found.witness_on_a);
    }

    Mask4 accepted;
    Mask4 deep;
    if constexpr (Terrain) {
        const Mask4 low = k.z <= f(0.01f);
        const F32x4 judged = lanes::select(low, face_depth, depth);
        // Near or below the face plane, a lane counts only if the cylinder's centre is over the
        // triangle.
        accepted = live & (judged >= -pair.margin) & ~(low & ~centre_inside);
        // A sunk lane's push-out depends on nothing but its own lane.
        deep = live & low & centre_inside;
    } else {
        // Besides the margin, the contact normal must oppose the face normal by at least 0.01.
        accepted = and_not(live, rejected) & (depth >= -pair.margin) & (dot(k.m, n) <= f(-0.01f));
    }
    if ((accepted | deep).none()) {
        out.clear_flags();
        return;
    }

    // The witness fills each slot, giving every lane a starting value that the paths below
    // replace.
    std::array<Vec3x4, 4> points{w, w, w, w};
    out.clear_flags();
    const Mask4 cap = accepted & common::presents_cap(n.y);
    const Mask4 grazing = lanes::abs(dot(k.m, n)) < f(0.2f);
    const Mask4 side = and_not(accepted, cap);
    if (cap.any()) cap_contacts(k, cylinder, n, w, cap, grazing, pair, out, points.data());
    if (side.any()) {
        // The edge the side leans on: the largest n_k·N, NaN passed over, ties to the earlier.
        std::array<F32x4, 3> mu;
        for (std::size_t i = 0; i < 3; ++i) mu[i] = dot(k.inward[i], n);
        const Mask4 pick1 = (mu[1] > mu[0]) | (lanes::is_nan(mu[0]) & ~lanes::is_nan(mu[1]));
        const F32x4 best01 = lanes::select(pick1, mu[1], mu[0]);
        const Mask4 pick2 = (mu[2] > best01) | (lanes::is_nan(best01) & ~lanes::is_nan(mu[2]));
        // Exactly one of the three masks is set per lane, since pick2 overrides pick1.
        const std::array<Mask4, 3> chosen = {~(pick1 | pick2), and_not(pick1, pick2), pick2};
        const Vec3x4 p = lanes::select(pick2, k.p[2], lanes::select(pick1, k.p[1], k.p[0]));
        const Vec3x4 d = lanes::select(pick2, k.e[2], lanes::select(pick1, k.e[1], k.e[0]));
        const F32x4 horizontal = n.x * n.x + n.z * n.z;
        const F32x4 omega = n.x * d.z - n.z * d.x;
        // Zero for an edge in the plane of the axis and n, one for a horizontal edge at right
        // angles to n: n (1,0,0) and d (0,0,2) give omega 2 and 4/4.
        const F32x4 xi = omega * omega / (horizontal * dot(d, d));
        const F32x4 blend_raw = (xi - f(common::kFlatCapStart)) * f(common::kFlatCapSlope);
        const F32x4 blend = lanes::select(lanes::is_nan(blend_raw), one, lanes::clamp(blend_raw, zero, one));
        // The contact line shrinks smoothly as `blend` rises, so small rotations do not switch
        // abruptly between two contacts and one.
        const F32x4 keep = one - blend;

        SideContacts edge{};
        const Mask4 side_edge = side & grazing;
        if (side_edge.any()) {
            const Vec3x4 w0{w.x, zero, w.z};
            const F32x4 dd = dot(d, d);
            // `tp` is the edge parameter nearest the witness at mid-height and `th` the reach of
            // the half height along the edge. For a vertical edge from y = -1 to y = 1 and h 0.5
            // they are 0.5 and 0.25, so the contacts sit at y = -0.5 and 0.5.
            const F32x4 tp = -dot(p - w0, d) / dd;
            const F32x4 th = lanes::abs(d.y) * h / dd;
            // Where the edge crosses the vertical plane through the witness and n. Nearly parallel
            // edges have no stable crossing and use `tp`.
            const F32x4 tx =
                lanes::select(omega * omega >= f(1e-4f), ((p.x - w.x) * n.z - (p.z - w.z) * n.x) / omega, tp);
            // At full blend both ends land on `tx`, so they coincide and the second contact is
            // dropped.
            edge.t_a = lanes::clamp(keep * (tp - th) + blend * tx, zero, one);
            edge.t_b = lanes::clamp(keep * (tp + th) + blend * tx, zero, one);
            edge.q0 = p + d * edge.t_a;
            edge.q1 = p + d * edge.t_b;
        }
        SideContacts face{};
        const Mask4 side_face = and_not(side, grazing);
        if (side_face.any()) {
            const F32x4 mn = dot(k.m, n);
            const auto onto_face = [&](const Vec3x4& x) { return x + n * (dot(k.m, k.g - x) / mn); };
            // Projects the cylinder's side line at the witness along n onto the triangle's plane,
            // to be clipped there by the three edges.
            const Vec3x4 bottom = onto_face(Vec3x4{w.x, -h, w.z});
            const Vec3x4 top = onto_face(Vec3x4{w.x, h, w.z});
            const Vec3x4 along = top - bottom;
            F32x4 lo = f(-BIG), hi = f(BIG);
            std::array<F32x4, 3> t;
            for (std::size_t i = 0; i < 3; ++i) {
                F32x4 delta = dot(k.inward[i], along);
                const Mask4 up = delta > zero;
                // A near-zero divisor becomes a tiny one of the same sign; exact zero counts as
                // negative.
                delta = lanes::select(lanes::abs(delta) < f(1e-30f), lanes::select(up, f(1e-30f), f(-1e-30f)), delta);
                t[i] = dot(k.p[i] - bottom, k.inward[i]) / delta;
                F32x4 edge_lo = lanes::select(up, t[i], f(-BIG));
                F32x4 edge_hi = lanes::select(up, f(BIG), t[i]);
                // With blend 0 the chosen edge's limits turn into 0 and 1 and cut nothing off the
                // line; with blend 1 they apply in full.
                edge_lo = lanes::select(chosen[i], blend * edge_lo, edge_lo);
                edge_hi = lanes::select(chosen[i], keep + blend * edge_hi, edge_hi);
                lo = lanes::max(lo, edge_lo);
                hi = lanes::min(hi, edge_hi);
            }
            face.t_a = lanes::clamp(lo, zero, one);
            face.t_b = lanes::clamp(hi, zero, one);
            face.q0 = bottom + along * face.t_a;
            face.q1 = bottom + along * face.t_b;
            const auto bounds = [&](const F32x4& ti) { return (ti == lo) | (ti == hi); };
            // For a line that misses the triangle, looks for the two edges that set the
            // conflicting limits and takes their common vertex: edges 0 and 2 meet at vertex 0,
            // edges 0 and 1 at vertex 1. It needs `lo` and `hi` unclamped.
            const Mask4 at_a = bounds(t[0]) & bounds(t[2]);
            const Mask4 at_b = bounds(t[0]) & bounds(t[1]);
            const Vec3x4 shared = lanes::select(at_a, k.p[0], lanes::select(at_b, k.p[1], k.p[2]));
            face.q0 = lanes::select(hi < lo, shared, face.q0);
        }
        const Vec3x4 q0 = lanes::select(side_edge, edge.q0, face.q0);
        const Vec3x4 q1 = lanes::select(side_edge, edge.q1, face.q1);
        const F32x4 t_a = lanes::select(side_edge, edge.t_a, face.t_a);
        const F32x4 t_b = lanes::select(side_edge, edge.t_b, face.t_b);
        // Distance along n from q to the side's tangent plane at the witness. With n (0.6, 0.8, 0)
        // and a 0.3 gap in x, it is 0.18 / 0.36 = 0.5.
        const auto side_depth = [&](const Vec3x4& q) { return ((w.x - q.x) * n.x + (w.z - q.z) * n.z) / horizontal; };
        const F32x4 d0 = side_depth(q0), d1 = side_depth(q1);
        points[0] = lanes::select(side, q0, points[0]);
        points[1] = lanes::select(side, q1, points[1]);
        out.depths[0] = lanes::select(side, d0, out.depths[0]);
        out.depths[1] = lanes::select(side, d1, out.depths[1]);
        out.feature_ids[0] = lanes::select(side, U32x4(), out.feature_ids[0]);
        out.feature_ids[1] = lanes::select(side, U32x4::splat(1), out.feature_ids[1]);
        out.flags[0] = lanes::select(side, d0 > -pair.margin, out.flags[0]);
        // Coincident or reversed ends count as one contact, so slot 1 also needs a line of
        // positive length.
        out.flags[1] = lanes::select(side, (d1 > -pair.margin) & (t_a < t_b), out.flags[1]);
        out.flags[2] = and_not(out.flags[2], side);
        out.flags[3] = and_not(out.flags[3], side);
    }

    if constexpr (Terrain) {
        if (deep.any()) {
            const F32x4 cos = lanes::abs(k.m.y);
            const F32x4 sin = lanes::sqrt(lanes::max(one - cos * cos, zero));
            // Distance from the centre to the surface along m, through the side or the cap,
            // whichever comes first. With r 1, h 2, cos 0.8 and sin 0.6, the side is hit at 1.667,
            // before the cap at 2.5.
            const F32x4 rho = lanes::select(r * cos <= h * sin, r / lanes::max(sin, f(1e-6f)),
                                            h / lanes::max(cos, f(1e-6f)));
            // Replaces the normal before it is rotated below, and puts one point and one depth in
            // all four slots.
            n = lanes::select(deep, -k.m, n);
            for (std::size_t slot = 0; slot < 4; ++slot) {
                points[slot] = lanes::select(deep, k.m * -rho, points[slot]);
                out.depths[slot] = lanes::select(deep, rho, out.depths[slot]);
            }
            mark_recovery_contact(out, deep);
        }
    }

    // Up to here, normal and points are in the cylinder's frame. Points also gain the pair offset,
    // which leaves them relative to the triangle's position.
    out.normal = rb * n;
    for (std::size_t slot = 0; slot < 4; ++slot) out.offsets[slot] = rb * points[slot] + pair.offset;
}

}  // namespace

void ShapeWideTester<TriangleWide, CylinderWide>::test(const TriangleWide& a, const CylinderWide& b,
                                                       const PairWideView& pair, Convex4ContactManifoldWide& out) {
    run<false>(a, b, pair, out);
}

// Heightfield triangles take the terrain path, where a sunk cylinder is pushed out and not
// ignored.
void ShapeWideTester<HFieldTriangleWide, CylinderWide>::test(const HFieldTriangleWide& a, const CylinderWide& b,
                                                             const PairWideView& pair,
                                                             Convex4ContactManifoldWide& out) {
    run<true>(a, b, pair, out);
}

}  // namespace phys_collision::collision_tasks

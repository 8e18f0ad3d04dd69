/*
 * Collides four capsules with four triangles at once by comparing how far the capsule's axis
 * segment overlaps the triangle along candidate normals, leaving the radius out of that
 * comparison. The work happens in the triangle's rotated frame with its centroid as origin: each
 * edge proposes a normal, and the shallowest of those and the face normal wins. Up to two points
 * on the triangle are then built, given depths along the chosen normal and rotated back. The
 * terrain variant adds a push-out for capsules whose centre has sunk to the face or below it.
 */
#include "phys_collision/collision_tasks/capsule_triangle_tester.hpp"

#include "phys_collision/collision_tasks/recovery_contact.hpp"

#include "lane_shorthand.hpp"

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Mask4;
using lanes::U32x4;
using lanes::Vec3x4;

namespace capsule_triangle_tester {

using lane_shorthand::f;
using lane_shorthand::unit;

// Finds the closest points of the axis segment and one edge, takes the direction between them as
// normal and measures the overlap of triangle and segment along it. The resulting depth excludes
// the radius and is negative when the two are apart.
EdgeTestResult test_edge(const Vec3x4& a, const Vec3x4& b, const Vec3x4& c, const Vec3x4& n, const Vec3x4& s,
                         const Vec3x4& edge, const Vec3x4& p, F32x4 h, const Vec3x4& u) {
    const F32x4 length = lanes::length(edge);
    const Vec3x4 e = edge * (f(1.0f) / length);
    const F32x4 L = dot(e, u);
    const F32x4 S = dot(s - p, e);
    const F32x4 T = dot(s - p, u);
    // The edge's two ends projected on the axis. Clamping t_lines between them keeps the chosen
    // axis point beside the edge.
    const F32x4 alpha0 = lanes::clamp(T, -h, h);
    const F32x4 alpha1 = lanes::clamp(length * L + T, -h, h);
    const F32x4 lo = lanes::min(alpha0, alpha1);
    const F32x4 hi = lanes::max(alpha0, alpha1);
    // The floor on the divisor prevents a division by zero when axis and edge are parallel; the
    // clamps below bound whatever quotient results.
    const F32x4 t_lines = (T - S * L) / lanes::max(f(1.0f) - L * L, f(1.1920929e-07f));

    EdgeTestResult r;
    r.axis_param = lanes::clamp(t_lines, lo, hi);
    const F32x4 reach = lanes::abs(L) * h;
    // The stretch of the edge covered by the projected axis segment. The contact step spreads two
    // points over it when axis and edge run nearly parallel.
    r.edge_lower = lanes::clamp(-reach - S, F32x4(), length);
    r.edge_upper = lanes::clamp(reach - S, F32x4(), length);
    r.edge_param = lanes::clamp(L * t_lines - S, r.edge_lower, r.edge_upper);
    const Vec3x4 delta = (p + u * r.axis_param) - (s + e * r.edge_param);

    const Vec3x4 across = lanes::cross(u, edge);
    // When axis and edge cross, delta is too short to give a direction, so their cross product is
    // used, turned to the capsule centre's side of the centroid. If they are parallel as well,
    // that product vanishes and the in-plane perpendicular of the edge takes over.
    const Vec3x4 toward = lanes::select(dot(p, across) < F32x4(), -across, across);
    const Vec3x4 along = lanes::select(lanes::length_squared(toward) < f(1e-13f), lanes::cross(n, edge), toward);
    const Vec3x4 direction = lanes::select(lanes::length_squared(delta) < f(1e-13f), along, delta);
    r.normal = unit(direction);
    const F32x4 reach_of_triangle = lanes::max(lanes::max(dot(a, r.normal), dot(b, r.normal)), dot(c, r.normal));
    // Highest vertex minus lowest axis end along the normal: with the triangle reaching 0, the
    // centre at 1.2 and an aligned half height of 1, the depth is 0 - 0.2 = -0.2.
    r.depth = reach_of_triangle - (dot(p, r.normal) - lanes::abs(dot(u, r.normal)) * h);
    r.edge_dir = e;
    return r;
}

}  // namespace capsule_triangle_tester

namespace {

using capsule_triangle_tester::EdgeTestResult;
using capsule_triangle_tester::test_edge;

using lane_shorthand::BIG;
using lane_shorthand::f;

// Correct only because the origin, the centroid, lies in the face plane; n must have unit length.
Vec3x4 project_on_face(const Vec3x4& x, const Vec3x4& n) { return x - n * dot(n, x); }

template <bool Terrain>
void run(const CapsuleWide& capsule, const TriangleWide& tri, const PairWideView& pair,
         Convex4ContactManifoldWide& out) {
    const F32x4 r = capsule.radius;
    const F32x4 h = capsule.half_height;
    const F32x4 zero;
    const lanes::Mat3x4 rb = pair.rotation_b.to_matrix();

    const Vec3x4 g = (tri.a + tri.b + tri.c) * f(0.33333334f);
    const Vec3x4 a = tri.a - g, b = tri.b - g, c = tri.c - g;
    const Vec3x4 p = -(rb.transpose_mul(pair.offset) + g);
    const Vec3x4 u = rb.transpose_mul(pair.rotation_a.axis_y());
    const Vec3x4 raw_n = lanes::cross(c - a, b - a);
    const Vec3x4 n = raw_n * (f(1.0f) / lanes::length(raw_n));
    const F32x4 z = dot(n, p);
    // How far the lower axis end reaches below the face plane. It keeps growing behind the face,
    // so this axis separates on the front side only.
    const F32x4 face_overlap = lanes::abs(dot(n, u)) * h - z;

    const EdgeTestResult ab = test_edge(a, b, c, n, a, b - a, p, h, u);
    const EdgeTestResult ac = test_edge(a, b, c, n, a, c - a, p, h, u);
    const EdgeTestResult bc = test_edge(a, b, c, n, b, c - b, p, h, u);
    EdgeTestResult best = ab;
    Vec3x4 start = a;
    const auto keep_if_shallower = [&](const EdgeTestResult& e, const Vec3x4& s) {
        // On a tie the earlier edge stays. start has to switch together with best, because the
        // edge parameters are measured from it.
        const Mask4 m = e.depth < best.depth;
        best = {lanes::select(m, e.normal, best.normal),      lanes::select(m, e.depth, best.depth),
                lanes::select(m, e.axis_param, best.axis_param), lanes::select(m, e.edge_param, best.edge_param),
                lanes::select(m, e.edge_lower, best.edge_lower), lanes::select(m, e.edge_upper, best.edge_upper),
                lanes::select(m, e.edge_dir, best.edge_dir)};
        start = lanes::select(m, s, start);
    };
    keep_if_shallower(ac, a);
    keep_if_shallower(bc, b);
    const Mask4 edge_chosen = best.depth < face_overlap;
    const Vec3x4 N = lanes::select(edge_chosen, best.normal, n);
    const F32x4 D = lanes::min(best.depth, face_overlap);

    const Mask4 overlaps_enough = -pair.margin <= r + face_overlap;
    Mask4 accepted;
    Mask4 deep;
    if constexpr (Terrain) {
        const F32x4 tolerance = f(1e-6f);
        const Mask4 sunk = z <= f(0.01f);
        // n is (c - a) x (b - a), so points over the triangle give products of zero or less here.
        const Mask4 inside = (dot(lanes::cross(b - a, p - a), n) <= tolerance) &
                             (dot(lanes::cross(c - b, p - b), n) <= tolerance) &
                             (dot(lanes::cross(a - c, p - c), n) <= tolerance);
        const Mask4 live = Mask4::first_lanes(pair.pair_count);
        accepted = live & overlaps_enough & ~sunk;
        // A sunk lane's push-out depends on nothing but its own lane.
        deep = live & sunk & inside;
    } else {
        // Refuses normals that point behind the face, with a little slack for those lying in its
        // plane.
        accepted = (dot(n, N) > f(-0.01f)) & overlaps_enough;
    }
    if ((accepted | deep).none()) {
        out.flags[0] = Mask4();
        out.flags[1] = Mask4();
        return;
    }

    Vec3x4 p1 = p, p2 = p;
    Mask4 one = Mask4(), two = Mask4();
    if ((accepted & edge_chosen).any()) {
        const Vec3x4 v = lanes::cross(N, best.edge_dir);
        const F32x4 k = dot(u, v);
        const F32x4 v2 = lanes::length_squared(v);
        const F32x4 sigma2 = lanes::select(v2 < f(1e-10f), zero, k * k / v2);
        // Blends from one edge point to two as the axis turns into the plane of the edge and N.
        // sigma2 is the squared sine of the angle to that plane: at 0.0025 or more w is 0, at
        // about 0.0001 or less it is 1, and 0.0013 gives 0.0012 * 416.67 = 0.5, halfway to each
        // end of the span.
        const F32x4 w = lanes::clamp((f(0.0025000002f) - sigma2) * f(416.66666f), zero, f(1.0f));
        const F32x4 keep = f(1.0f) - w;
        const F32x4 t1 = best.edge_param * keep + best.edge_lower * w;
        const F32x4 t2 = best.edge_param * keep + best.edge_upper * w;
        p1 = lanes::select(edge_chosen, start + best.edge_dir * t1, p1);
        p2 = lanes::select(edge_chosen, start + best.edge_dir * t2, p2);
        one = edge_chosen;
        two = edge_chosen & (t1 < t2);
    }
    if ((accepted & ~two).any()) {
        F32x4 upper = f(BIG), lower = f(-BIG);
        const auto bound = [&](const Vec3x4& s, const Vec3x4& edge) {
            const Vec3x4 m = lanes::cross(n, edge);
            const F32x4 k = dot(m, u);
            const Mask4 positive = k > zero;
            // Keeps the divisor off zero without changing its side. For an axis parallel to this
            // side plane, t becomes huge: a line outside raises lower beyond reach and empties the
            // span, while a line inside leaves it unchanged.
            const F32x4 guarded = lanes::select(positive, lanes::max(k, f(1e-15f)), lanes::min(k, f(-1e-15f)));
            const F32x4 t = -dot(p - s, m) / guarded;
            upper = lanes::select(positive, lanes::min(upper, t), upper);
            lower = lanes::select(positive, lower, lanes::max(lower, t));
        };
        bound(c, a - c);
        bound(b, c - b);
        bound(a, b - a);
        const F32x4 t_hi = lanes::max(lanes::min(upper, h), -h);
        const F32x4 t_lo = lanes::min(lanes::max(lower, -h), h);
        const Mask4 clipped = lanes::max(lower, -h) <= lanes::min(upper, h);
        const Vec3x4 x_lo = p + u * t_lo;
        const Vec3x4 x_hi = p + u * t_hi;

        // A face lane with its centre behind the plane gets neither point, so it raises no flag.
        const Mask4 face_front = ~edge_chosen & (z >= zero);
        p1 = lanes::select(face_front, project_on_face(x_lo, n), p1);
        p2 = lanes::select(face_front, project_on_face(x_hi, n), p2);
        one = one | face_front;
        two = two | face_front;

        const Mask4 far_hi = lanes::abs(t_lo - best.axis_param) < lanes::abs(t_hi - best.axis_param);
        const Vec3x4 far = lanes::select(far_hi, x_hi, x_lo);
        // A lone edge point gains a partner from the clipped end farther from it, provided the
        // axis really passes over the triangle and that end is in front of the face.
        const Mask4 extend = one & ~two & (dot(n, far) > zero) & clipped;
        p2 = lanes::select(extend, project_on_face(far, n), p2);
        two = two | extend;
    }

    const Vec3x4 q1 = p1 - p, q2 = p2 - p;
    // w2 is N's part across the axis, negated, so dividing by den gives the signed distance along
    // N from the axis to each point. A point 0.3 below the axis yields -0.3, and a radius of 0.5
    // makes the depth 0.2. If N runs along the axis, den vanishes: the first slot falls back to
    // the overlap D and the second is dropped.
    const Vec3x4 w2 = lanes::cross(lanes::cross(N, u), u);
    const F32x4 den = dot(w2, N);
    const Mask4 along_axis = lanes::abs(den) < f(1e-7f);
    const F32x4 depth1 = lanes::select(along_axis, D + r, dot(w2, q1) / den + r);
    const F32x4 depth2 = dot(w2, q2) / den + r;
    const Mask4 flag0 = accepted & one & (depth1 > -pair.margin);
    const Mask4 flag1 = accepted & two & ~along_axis & (depth2 > -pair.margin);
    // Ids follow the order of the points along the axis, not the slots, so a swap of the two
    // points does not swap their ids.
    const Mask4 reversed = dot(u, q2) < dot(u, q1);
    const U32x4 first = lanes::select(reversed, U32x4::splat(1), U32x4());
    const U32x4 second = lanes::select(reversed, U32x4(), U32x4::splat(1));
    const Mask4 face_normal = dot(n, N) >= f(0.999999f);
    const U32x4 id0 = lanes::select(face_normal, lanes::select(reversed, U32x4::splat(0x8001), U32x4::splat(0x8000)),
                                    first);
    out.normal = rb * N;
    out.write_slot(0, rb * q1, depth1, id0, flag0);
    out.write_slot(1, rb * q2, depth2, second, flag1);

    if constexpr (Terrain) {
        if (deep.none()) return;
        const F32x4 cos = lanes::abs(dot(u, n));
        const F32x4 sin = lanes::sqrt(lanes::max(f(1.0f) - cos * cos, zero));
        // Distance from the capsule's centre to its surface along n, leaving through the side or
        // through a cap. Upright, sin is 0 and rho is r + h; lying flat, cos is 0 and rho is r.
        const Mask4 through_side = r * cos <= h * sin;
        const F32x4 rho = lanes::select(through_side, r / lanes::max(sin, f(1e-6f)),
                                        lanes::sqrt(lanes::max(r * r - h * h * sin * sin, zero)) + cos * h);
        const Vec3x4 point = rb * (n * (f(-2.0f) * rho));
        out.normal = lanes::select(deep, rb * n, out.normal);
        for (std::size_t slot = 0; slot < 2; ++slot) {
            out.offsets[slot] = lanes::select(deep, point, out.offsets[slot]);
            out.depths[slot] = lanes::select(deep, rho, out.depths[slot]);
        }
        mark_recovery_contact(out, deep);
    }
}

}  // namespace

void ShapeWideTester<CapsuleWide, TriangleWide>::test(const CapsuleWide& a, const TriangleWide& b,
                                                      const PairWideView& pair, Convex4ContactManifoldWide& out) {
    run<false>(a, b, pair, out);
}

void ShapeWideTester<CapsuleWide, HFieldTriangleWide>::test(const CapsuleWide& a, const HFieldTriangleWide& b,
                                                            const PairWideView& pair,
                                                            Convex4ContactManifoldWide& out) {
    run<true>(a, b, pair, out);
}

}  // namespace phys_collision::collision_tasks

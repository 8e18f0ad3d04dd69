/*
 * Builds contact manifolds of up to four points for four cuboid and triangle pairs at once,
 * working in the cuboid's own frame. A separating-axis search over box faces, edge pairs and the
 * triangle's normal yields the direction of least overlap. That direction picks the box face
 * turned towards the triangle; face corners projected onto the triangle and triangle edges clipped
 * to the face become candidates, which are then given depths and reduced. Axes point from the
 * triangle to the cuboid, and the choice of face depends on that sign. The height-field variant
 * adds a push-out for cuboids whose centre has sunk to the surface.
 */
#include "phys_collision/collision_tasks/cuboid_triangle_tester.hpp"

#include "phys_collision/collision_tasks/recovery_contact.hpp"

#include "lane_shorthand.hpp"

#include "phys_collision/collision_tasks/cuboid_cuboid_tester_helper.hpp"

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
using lane_shorthand::unit;
F32x4 min3(F32x4 a, F32x4 b, F32x4 c) { return lanes::min(lanes::min(a, b), c); }
F32x4 max3(F32x4 a, F32x4 b, F32x4 c) { return lanes::max(lanes::max(a, b), c); }
// The box spans [-r, r] along the axis: h = (1, 2, 3) and axis (0.6, 0.8, 0) give r = 0.6 + 1.6 =
// 2.2.
F32x4 support_radius(const Vec3x4& axis, const Vec3x4& h) {
    return lanes::abs(axis.x) * h.x + lanes::abs(axis.y) * h.y + lanes::abs(axis.z) * h.z;
}

struct LocalTriangle {
    // All in the cuboid's frame, with its centre at the origin. normal follows ab × ca, the
    // reverse of ab × ac, so every side test against it has its sign turned accordingly. u_axis
    // and v_axis span the triangle's plane.
    Vec3x4 a, b, c, ab, bc, ca, normal, centroid, u_axis, v_axis;
};

struct SatResult {
    // Overlap along normal; a negative value is a gap of that size.
    F32x4 depth;
    Vec3x4 normal;
};

void keep_smaller(SatResult& current, const SatResult& candidate) {
    // The comparison is strict, so a lane keeps its current axis on equal depths and also when the
    // candidate's depth is NaN.
    const Mask4 m = candidate.depth < current.depth;
    current = {lanes::select(m, candidate.depth, current.depth), lanes::select(m, candidate.normal, current.normal)};
}

SatResult test_cuboid_edges_against_triangle_edge(const Vec3x4& h, const Vec3x4& e, const LocalTriangle& t) {
    const F32x4 zero;
    // Cross products of the edge with the box's x, y and z axes, up to sign. The sign comes from
    // the centroid below, so that axis points from the triangle to the box.
    const std::array<Vec3x4, 3> raws = {Vec3x4{zero, e.z, -e.y}, Vec3x4{e.z, zero, -e.x}, Vec3x4{e.y, -e.x, zero}};
    SatResult best{f(BIG), Vec3x4{}};
    bool first = true;
    for (const Vec3x4& raw : raws) {
        const F32x4 len = lanes::length(raw);
        const F32x4 sign = lanes::select(dot(raw, t.centroid) < zero, f(1.0f), f(-1.0f));
        const Vec3x4 axis = raw * (sign / len);
        const F32x4 r = support_radius(axis, h);
        const F32x4 pa = dot(t.a, axis), pb = dot(t.b, axis), pc = dot(t.c, axis);
        // Takes the shorter of the two ways out. With r = 1 and a triangle spanning 0.8 to 1.5
        // these are 0.2 and 2.5, so depth is 0.2; a triangle spanning 1.3 to 1.5 gives -0.3, a
        // gap.
        const F32x4 depth = lanes::min(r - min3(pa, pb, pc), max3(pa, pb, pc) + r);
        // An edge parallel to a box axis has a near-zero cross product and no usable direction;
        // BIG makes it lose to any real candidate.
        const SatResult candidate{lanes::select(len < f(1e-7f), f(BIG), depth), axis};
        if (first) {
            best = candidate;
            first = false;
        } else {
            keep_smaller(best, candidate);
        }
    }
    return best;
}

SatResult cross_product_sat_test(const Vec3x4& h, const LocalTriangle& t) {
    SatResult best = test_cuboid_edges_against_triangle_edge(h, t.ab, t);
    keep_smaller(best, test_cuboid_edges_against_triangle_edge(h, t.bc, t));
    keep_smaller(best, test_cuboid_edges_against_triangle_edge(h, t.ca, t));
    return best;
}

SatResult cuboid_face_normal_sat_test(const Vec3x4& h, const LocalTriangle& t) {
    const F32x4 dx = lanes::min(h.x - min3(t.a.x, t.b.x, t.c.x), max3(t.a.x, t.b.x, t.c.x) + h.x);
    const F32x4 dy = lanes::min(h.y - min3(t.a.y, t.b.y, t.c.y), max3(t.a.y, t.b.y, t.c.y) + h.y);
    const F32x4 dz = lanes::min(h.z - min3(t.a.z, t.b.z, t.c.z), max3(t.a.z, t.b.z, t.c.z) + h.z);
    const F32x4 zero;
    // The masks exclude each other, so the normal has exactly one nonzero component. z must be
    // strictly smallest to win, and x wins a tie with y.
    const Mask4 on_z = dz < lanes::min(dx, dy);
    const Mask4 on_y = and_not(dy < dx, on_z);
    const Mask4 on_x = ~(on_y | on_z);
    const auto component = [&](Mask4 on, F32x4 centre) {
        return lanes::select(on, lanes::select(centre < zero, f(1.0f), f(-1.0f)), zero);
    };
    return {min3(dx, dy, dz),
            {component(on_x, t.centroid.x), component(on_y, t.centroid.y), component(on_z, t.centroid.z)}};
}

struct CuboidFace {
    Vec3x4 center, normal, tangent, bitangent;
    // Ordered (-t, -s), (-t, +s), (+t, -s), (+t, +s) along tangent t and bitangent s. slab()
    // relies on corners 0 and 3 being diagonal opposites.
    std::array<Vec3x4, 4> corners;
    std::array<U32x4, 4> corner_ids;
};

// Each corner's id from its own signs, so that no two corners share one.
U32x4 corner_id(const Vec3x4& corner) {
    const F32x4 zero;
    // The weights 1, 2 and 8 keep clear of 4 to 6, which the triangle's edges use. A corner at +x,
    // -y, +z gets 8 + 2 = 10.
    const F32x4 id = lanes::select(corner.y > zero, f(1.0f), zero) + lanes::select(corner.z > zero, f(2.0f), zero) +
                     lanes::select(corner.x > zero, f(8.0f), zero);
    const auto values = id.to_array();
    return U32x4::from_lanes(static_cast<std::uint32_t>(values[0]), static_cast<std::uint32_t>(values[1]),
                             static_cast<std::uint32_t>(values[2]), static_cast<std::uint32_t>(values[3]));
}

CuboidFace compute_cuboid_face(const Vec3x4& h, const Vec3x4& n) {
    const F32x4 zero;
    const F32x4 ax = lanes::abs(n.x), ay = lanes::abs(n.y), az = lanes::abs(n.z);
    const Mask4 on_x = (ax > ay) & (ax > az);
    const Mask4 on_y = and_not(ay > az, on_x);
    const Mask4 on_z = ~(on_x | on_y);
    const auto component = [&](Mask4 on, F32x4 nk) {
        // n points towards the box's centre, so the face meeting the triangle lies on the opposite
        // side: n.x = -0.9 as the largest component picks the +x face.
        return lanes::select(on, lanes::select(nk < zero, f(1.0f), f(-1.0f)), zero);
    };
    CuboidFace face;
    face.normal = {component(on_x, n.x), component(on_y, n.y), component(on_z, n.z)};
    face.center = {face.normal.x * h.x, face.normal.y * h.y, face.normal.z * h.z};
    const Vec3x4 x_axis = Vec3x4::splat(Eigen::Vector3f::UnitX());
    const Vec3x4 y_axis = Vec3x4::splat(Eigen::Vector3f::UnitY());
    const Vec3x4 z_axis = Vec3x4::splat(Eigen::Vector3f::UnitZ());
    face.tangent = lanes::select(on_x, z_axis, x_axis);
    face.bitangent = lanes::select(on_y, z_axis, y_axis);
    const F32x4 et = lanes::select(on_x, h.z, h.x);
    const F32x4 es = lanes::select(on_y, h.z, h.y);
    const Vec3x4 t = face.tangent * et;
    const Vec3x4 s = face.bitangent * es;
    face.corners = {face.center - t - s, face.center - t + s, face.center + t - s, face.center + t + s};
    for (std::size_t k = 0; k < 4; ++k) face.corner_ids[k] = corner_id(face.corners[k]);
    return face;
}

Candidate candidate_at(const Vec3x4& point, const LocalTriangle& t, U32x4 id) {
    // Stored as two coordinates about the centroid in the triangle's plane, from which run()
    // rebuilds the point. Depth is a zero to be filled in once the list is complete.
    const Vec3x4 d = point - t.centroid;
    return {dot(d, t.u_axis), dot(d, t.v_axis), F32x4(), id};
}

Mask4 room_for_more(const Candidates<6>& list) {
    // Four corners plus two points on each of three edges could offer ten candidates, more than
    // the six a lane may hold.
    return Mask4::from_lanes(list.counts[0] <= 5, list.counts[1] <= 5, list.counts[2] <= 5, list.counts[3] <= 5);
}

void add_cuboid_vertices(const CuboidFace& face, const LocalTriangle& t, const Vec3x4& n, F32x4 dn, Mask4 accepted,
                         std::size_t pair_count, Candidates<6>& list) {
    // The bound keeps the factor finite when n lies almost in the triangle's plane.
    const F32x4 k = lanes::select(lanes::abs(dn) > f(1e-10f), f(1.0f) / dn, f(BIG));
    const Vec3x4 out_ab = lanes::cross(t.ab, t.normal);
    const Vec3x4 out_bc = lanes::cross(t.bc, t.normal);
    const Vec3x4 out_ca = lanes::cross(t.ca, t.normal);
    const F32x4 zero;
    for (std::size_t i = 0; i < 4; ++i) {
        const Vec3x4& p = face.corners[i];
        // Slides the corner along n, not along the triangle's normal, until it reaches the
        // triangle's plane.
        const Vec3x4 q = p - n * (dot(p - t.a, t.normal) * k);
        // Because normal is ab × ca, the vectors edge × normal point into the triangle, so inside
        // means all three products are at least zero. a serves for the third edge too, since it
        // lies on ca.
        const Mask4 inside =
            (dot(q - t.a, out_ab) >= zero) & (dot(q - t.b, out_bc) >= zero) & (dot(q - t.a, out_ca) >= zero);
        // No room check is needed, as this runs first on an empty list and offers at most four.
        list.add(candidate_at(q, t, face.corner_ids[i]), inside & accepted, pair_count);
    }
}

struct Interval {
    F32x4 lo, hi;
};

// Gives the range of t for which s + e * t lies between two parallel planes through opposite face
// corners. With d0 = -1, d3 = 3 and pe = 2 the range is [-0.5, 1.5].
Interval slab(const Vec3x4& plane, const CuboidFace& face, const Vec3x4& s, const Vec3x4& e) {
    const F32x4 pe = dot(plane, e);
    const F32x4 d0 = dot(plane, face.corners[0] - s);
    const F32x4 d3 = dot(plane, face.corners[3] - s);
    const F32x4 t0 = d0 / pe, t3 = d3 / pe;
    const Mask4 crosses = lanes::abs(pe) > f(1e-15f);
    // For an edge parallel to the planes, opposite signs mean that it runs between them and is
    // unbounded here; otherwise lo > hi marks an empty range.
    const Mask4 between = d0 * d3 <= F32x4();
    const F32x4 lo = lanes::select(crosses, lanes::min(t0, t3), lanes::select(between, f(-BIG), f(BIG)));
    const F32x4 hi = lanes::select(crosses, lanes::max(t0, t3), lanes::select(between, f(BIG), f(-BIG)));
    return {lo, hi};
}

void clip_triangle_edges_against_face(const LocalTriangle& t, const CuboidFace& face, const Vec3x4& n,
                                      Mask4 accepted, std::size_t pair_count, Candidates<6>& list) {
    // Both plane normals are perpendicular to n, so the two slabs together are the face's outline
    // swept along n.
    const Vec3x4 p1 = lanes::cross(face.tangent, n);
    const Vec3x4 p2 = lanes::cross(face.bitangent, n);
    const F32x4 zero, one = f(1.0f);
    const std::array<std::pair<const Vec3x4*, const Vec3x4*>, 3> edges = {
        std::pair{&t.a, &t.ab}, std::pair{&t.b, &t.bc}, std::pair{&t.c, &t.ca}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const Vec3x4& s = *edges[i].first;
        const Vec3x4& e = *edges[i].second;
        const U32x4 id = U32x4::splat(4 + i);
        const Interval first = slab(p1, face, s, e);
        const Interval second = slab(p2, face, s, e);
        const F32x4 t_in = lanes::max(first.lo, second.lo);
        const F32x4 t_out = lanes::min(lanes::min(first.hi, second.hi), one);
        // An edge that starts inside the outline has t_in <= 0 and gives no entry point, because
        // the edge before it already gave that vertex as its exit at t_out = 1. A triangle wholly
        // inside thus yields each vertex once.
        const Mask4 entry = (t_in > zero) & (t_in < one) & (t_out - t_in >= f(1e-5f));
        list.add(candidate_at(s + e * t_in, t, id), accepted & room_for_more(list) & entry, pair_count);
        const Mask4 exit = (t_in <= t_out) & (t_out >= zero) & (t_out <= one);
        // Room is checked again because the entry point may just have taken the last place.
        list.add(candidate_at(s + e * t_out, t, id), accepted & room_for_more(list) & exit, pair_count);
    }
}

// Terrain selects how lanes are accepted and whether sunk cuboids get the push-out; the candidate
// and reduction steps are common to both.
template <bool Terrain>
void run(const CuboidWide& cuboid, const TriangleWide& tri, const PairWideView& pair,
         Convex4ContactManifoldWide& out) {
    const Vec3x4& h = cuboid.half_extents;
    const lanes::Mat3x4 ra = pair.rotation_a.to_matrix();
    const lanes::Mat3x4 rb = pair.rotation_b.to_matrix();
    const auto local = [&](const Vec3x4& v) { return ra.transpose_mul(rb * v + pair.offset); };
    LocalTriangle t;
    t.a = local(tri.a);
    t.b = local(tri.b);
    t.c = local(tri.c);
    t.ab = t.b - t.a;
    t.bc = t.c - t.b;
    t.ca = t.a - t.c;
    t.normal = unit(lanes::cross(t.ab, t.ca));
    t.centroid = (t.a + t.b + t.c) * f(0.33333334f);
    t.u_axis = unit(t.ab);
    t.v_axis = lanes::cross(t.u_axis, t.normal);

    const SatResult face_axes = cuboid_face_normal_sat_test(h, t);
    const SatResult edge_axes = cross_product_sat_test(h, t);
    const F32x4 d = dot(t.centroid, t.normal);
    const F32x4 r = support_radius(t.normal, h);
    // The triangle is flat along its own normal and projects to the single value d, so the overlap
    // is r - |d|.
    const SatResult triangle_axis{r - lanes::abs(d), lanes::select(d > F32x4(), -t.normal, t.normal)};
    const Mask4 face_wins = face_axes.depth < edge_axes.depth;
    SatResult chosen{lanes::select(face_wins, face_axes.depth, edge_axes.depth),
                     lanes::select(face_wins, face_axes.normal, edge_axes.normal)};
    const Mask4 triangle_wins = triangle_axis.depth < lanes::min(face_axes.depth, edge_axes.depth);
    chosen = {lanes::select(triangle_wins, triangle_axis.depth, chosen.depth),
              lanes::select(triangle_wins, triangle_axis.normal, chosen.normal)};

    const Mask4 live = Mask4::first_lanes(pair.pair_count);
    const F32x4 threshold = -pair.margin;
    Vec3x4 n = chosen.normal;
    Mask4 accepted;
    Mask4 deep;
    if constexpr (Terrain) {
        // The box's centre is at height -d over the plane on the normal's side, so near covers a
        // centre below the surface or up to 0.01 above it.
        const Mask4 near = d >= f(-0.01f);
        const F32x4 tolerance = f(1e-6f);
        // Tests whether the centre, projected along the normal, falls within the triangle; the
        // reversed normal makes inside negative. The tolerance still admits a centre lying on an
        // edge.
        const Mask4 inside = (dot(lanes::cross(t.ab, -t.a), t.normal) <= tolerance) &
                             (dot(lanes::cross(t.bc, -t.b), t.normal) <= tolerance) &
                             (dot(lanes::cross(t.ca, -t.c), t.normal) <= tolerance);
        // A sunk lane's push-out depends on nothing but its own lane.
        deep = near & inside & live;
        n = lanes::select(deep, t.normal, n);
        const F32x4 depth = lanes::select(deep, r, chosen.depth);
        // d + r > 0 means the box reaches down to the plane. A centre that is near the plane but
        // beside this triangle is rejected.
        accepted = (depth >= threshold) & (d + r > F32x4()) & live & ~(near & ~inside);
    } else {
        // Makes the triangle one-sided: a direction pushing the cuboid out through the back is
        // dropped, with 0.01 of slack for nearly sideways ones.
        accepted = (dot(t.normal, n) >= f(-0.01f)) & live & (chosen.depth >= threshold);
    }
    // A deep lane can fail accepted, for example with d = -0.008 and r = 0.005, where d + r is
    // negative, so it must be checked separately.
    if ((accepted | deep).none()) {
        out.clear_flags();
        return;
    }
    const F32x4 dn = dot(t.normal, n);

    const CuboidFace face = compute_cuboid_face(h, n);
    Candidates<6> list;
    add_cuboid_vertices(face, t, n, dn, accepted, pair.pair_count, list);
    clip_triangle_edges_against_face(t, face, n, accepted, pair.pair_count, list);
    // The candidates' coordinates are about the centroid, so the face centre is passed relative to
    // it as well.
    const auto [bound, counts] = list.calculate_depths_and_get_max_count(
        DepthPlane{face.normal, face.center - t.centroid, t.u_axis, t.v_axis}, n, pair.pair_count, threshold);
    const F32x4 size = max3(h.x, h.y, h.z);
    list.reduce_by_make_max_area(threshold, size, out.flags, bound, counts);

    for (std::size_t k = 0; k < 4; ++k) {
        const Candidate& c = list.entries[k];
        out.offsets[k] = ra * (t.centroid + t.u_axis * c.x + t.v_axis * c.y);
        out.depths[k] = c.depth;
        out.feature_ids[k] = c.feature_id;
    }
    out.normal = unit(ra * n);

    if constexpr (Terrain) {
        if (deep.none()) return;
        const Vec3x4 up = ra * t.normal;
        // All four slots of a deep lane get this one point and depth r. A level cube with half
        // extent 0.5 has r = 0.5, which puts the point 1.0 below its centre. This must follow the
        // general writes, which also fill deep lanes.
        const Vec3x4 point = up * (f(-2.0f) * r);
        for (std::size_t k = 0; k < 4; ++k) {
            out.offsets[k] = lanes::select(deep, point, out.offsets[k]);
            out.depths[k] = lanes::select(deep, r, out.depths[k]);
        }
        mark_recovery_contact(out, deep);
        out.normal = unit(lanes::select(deep, up, out.normal));
    }
}

}  // namespace

void ShapeWideTester<CuboidWide, TriangleWide>::test(const CuboidWide& a, const TriangleWide& b,
                                                     const PairWideView& pair, Convex4ContactManifoldWide& out) {
    run<false>(a, b, pair, out);
}

void ShapeWideTester<CuboidWide, HFieldTriangleWide>::test(const CuboidWide& a, const HFieldTriangleWide& b,
                                                           const PairWideView& pair,
                                                           Convex4ContactManifoldWide& out) {
    run<true>(a, b, pair, out);
}

}  // namespace phys_collision::collision_tasks

/*
 * Collides four cuboid pairs at a time by the separating axis test followed by face clipping. The
 * axis of least overlap is found in A's frame, turned to point from B to A and rotated to world
 * axes, where it picks one face on each cuboid. B's face edges cut to A's outline, and then A's
 * corners that fall within B's face, go into one candidate list held in the plane coordinates of
 * B's face. Depths are worked out for that list before it is reduced, and the first four entries
 * become contacts measured from A's centre.
 */
#include "phys_collision/collision_tasks/cuboid_cuboid_tester.hpp"

#include "phys_collision/collision_tasks/cuboid_cuboid_tester_helper.hpp"

#include <array>
#include <limits>

namespace phys_collision::collision_tasks {

using cuboid_cuboid_tester_helper::structure::Candidate;
using cuboid_cuboid_tester_helper::structure::Candidates;
using cuboid_cuboid_tester_helper::structure::CuboidFaceInitConfig;
using cuboid_cuboid_tester_helper::structure::DepthPlane;
using lanes::F32x4;
using lanes::Mask4;
using lanes::Mat3x4;
using lanes::U32x4;
using lanes::Vec3x4;

namespace {

constexpr float LARGEST = std::numeric_limits<float>::max();
// Tangent X × tangent Y is minus the face axis.
constexpr CuboidFaceInitConfig FACE_TABLE{{2, 1, 0, 2, 1, 0}};

// overlap is positive when the cuboids penetrate along n and negative when there is a gap. The
// sign of n carries no meaning until test turns it.
struct Axis {
    Vec3x4 n;
    F32x4 overlap;
};

void keep_smaller(Axis& best, const Axis& candidate) {
    const Mask4 less = candidate.overlap < best.overlap;
    best = {lanes::select(less, candidate.n, best.n), lanes::select(less, candidate.overlap, best.overlap)};
}

/// The edge axis cj × ek in A's frame, scored by its overlap; parallel edges never win.
Axis edge_cross_shape_a_axis_test(const Vec3x4& ha, const Vec3x4& hb, const Vec3x4& d, std::size_t k,
                                  const Vec3x4& t, const Mat3x4& c) {
    const F32x4 zero;
    // This is d × e_k written out: d = (0, 1, 0) with k = 0 gives (0, 0, -1).
    const Vec3x4 raw = k == 0 ? Vec3x4{zero, d.z, -d.y} : (k == 1 ? Vec3x4{-d.z, zero, d.x} : Vec3x4{d.y, -d.x, zero});
    const F32x4 length = lanes::length(raw);
    const Vec3x4 n = raw * (F32x4::splat(1.0f) / length);
    const F32x4 overlap = ha.x * lanes::abs(n.x) + ha.y * lanes::abs(n.y) + ha.z * lanes::abs(n.z) +
                          hb.x * lanes::abs(lanes::dot(n, c.c0)) + hb.y * lanes::abs(lanes::dot(n, c.c1)) +
                          hb.z * lanes::abs(lanes::dot(n, c.c2)) - lanes::abs(lanes::dot(n, t));
    // A length near zero means the two edges are parallel, and n may then be NaN. The huge overlap
    // makes this axis lose to the face axes, which are tested later, so that n does not survive.
    return {n, lanes::select(length < F32x4::splat(1.1920929e-7f), F32x4::splat(LARGEST), overlap)};
}

F32x4 component(const Vec3x4& v, std::size_t k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

/// Nine edge axes, then A's faces, then B's faces; the earlier axis keeps ties.
Axis calculate_separating_axis(const Vec3x4& ha, const Vec3x4& hb, const Vec3x4& t, const Mat3x4& c) {
    const F32x4 zero;
    const F32x4 one = F32x4::splat(1.0f);
    const std::array<const Vec3x4*, 3> cols{&c.c0, &c.c1, &c.c2};
    Axis best = edge_cross_shape_a_axis_test(ha, hb, c.c0, 0, t, c);
    for (std::size_t j = 0; j < 3; ++j) {
        for (std::size_t k = (j == 0 ? 1 : 0); k < 3; ++k) keep_smaller(best, edge_cross_shape_a_axis_test(ha, hb, *cols[j], k, t, c));
    }
    for (std::size_t k = 0; k < 3; ++k) {
        // The columns of c are B's axes seen from A, so their k-th components project B onto A's
        // axis k. Aligned cubes of half extent 0.5 with centres 0.9 apart along x overlap there by
        // 0.5 + 0.5 - 0.9 = 0.1.
        const F32x4 overlap = component(ha, k) + hb.x * lanes::abs(component(c.c0, k)) +
                              hb.y * lanes::abs(component(c.c1, k)) + hb.z * lanes::abs(component(c.c2, k)) -
                              lanes::abs(component(t, k));
        const Vec3x4 e{k == 0 ? one : zero, k == 1 ? one : zero, k == 2 ? one : zero};
        keep_smaller(best, {e, overlap});
    }
    for (std::size_t j = 0; j < 3; ++j) {
        const Vec3x4& cj = *cols[j];
        const F32x4 overlap = ha.x * lanes::abs(cj.x) + ha.y * lanes::abs(cj.y) + ha.z * lanes::abs(cj.z) +
                              component(hb, j) - lanes::abs(lanes::dot(t, cj));
        keep_smaller(best, {cj, overlap});
    }
    return best;
}

/// A contact face in world axes, relative to A's centre.
struct Face {
    Vec3x4 normal, tangent_x, tangent_y, centre;
    F32x4 span_x, span_y;
    // With neither mask set the face belongs to the z axis; by_axis reads them to choose feature
    // ids.
    Mask4 x_axis, y_axis;
};

/// The face of the cuboid with axes `frame` most facing `towards`.
Face contact_face(const Mat3x4& frame, const Vec3x4& half_extents, const Vec3x4& centre, const Vec3x4& towards) {
    const auto axis = cuboid_cuboid_tester_helper::structure::choose_face_axis(frame, towards);
    const auto tangents = FACE_TABLE.get_x_y_tangent(frame, axis.x, axis.y);
    const auto spans = FACE_TABLE.get_half_span_xyz(half_extents, axis.x, axis.y);
    const Vec3x4 face_axis = lanes::select(axis.x, frame.c0, lanes::select(axis.y, frame.c1, frame.c2));
    const Mask4 flip = lanes::dot(towards, face_axis) < F32x4();
    const Vec3x4 normal = lanes::select(flip, -face_axis, face_axis);
    // Only tangent_x turns with the normal, which keeps tangent_x × tangent_y equal to minus the
    // normal on either side of the cuboid.
    return {normal, lanes::select(flip, -tangents.x, tangents.x), tangents.y, centre + normal * spans[2],
            spans[0], spans[1], axis.x, axis.y};
}

U32x4 by_axis(const Face& face, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return lanes::select(face.x_axis, U32x4::splat(x), lanes::select(face.y_axis, U32x4::splat(y), U32x4::splat(z)));
}

struct Interval {
    F32x4 lo, hi;
};

/// Narrows `range`, the edge of half-length `h` through `q` along `d`, to the
/// slab of normal `w` between the planes through `v0` and `v2`. An edge too
/// close to parallel to clip is kept whole when some of it lies in the slab:
/// its ends stray from its middle's distance by up to |w·d|·h.
void clip_to_slab(Interval& range, const Vec3x4& w, const Vec3x4& v0, const Vec3x4& v2, const Vec3x4& q,
                  const Vec3x4& d, const F32x4& h) {
    const F32x4 den = lanes::dot(w, d);
    const F32x4 g0 = lanes::dot(w, v0 - q);
    const F32x4 g2 = lanes::dot(w, v2 - q);
    const F32x4 s0 = g0 / den;
    const F32x4 s2 = g2 / den;
    const F32x4 parallel = F32x4::splat(1e-5f);
    const Mask4 crossing = lanes::abs(den) > parallel;
    const F32x4 slack = parallel * h;
    const Mask4 inside = (g0 * g2 <= F32x4()) | (lanes::min(lanes::abs(g0), lanes::abs(g2)) <= slack);
    const F32x4 huge = F32x4::splat(LARGEST);
    // With den 1, g0 -1 and g2 3, a range of -2..2 becomes -1..2. For a parallel edge the
    // quotients may be infinite or NaN, and the select discards them. A range emptied here stays
    // empty through the next slab, since lo can only rise and hi only fall.
    range.lo = lanes::select(crossing, lanes::max(range.lo, lanes::min(s0, s2)), lanes::select(inside, range.lo, huge));
    range.hi = lanes::select(crossing, lanes::min(range.hi, lanes::max(s0, s2)), lanes::select(inside, range.hi, -huge));
}

void edges_of_face_b_clip_face_a(const Face& fa, const std::array<Vec3x4, 4>& corners, const Face& fb,
                                 const Vec3x4& normal, F32x4 scale, Mask4 active, const std::array<U32x4, 4>& ids,
                                 const std::array<U32x4, 4>& end_ids, std::size_t pair_count, Candidates<8>& list) {
    const F32x4 zero;
    // Both slabs run along the contact normal, not along A's face normal, so B's edges are cut by
    // A's outline as seen in the direction of contact.
    const Vec3x4 w1 = lanes::cross(fa.tangent_y, normal);
    const Vec3x4 w2 = lanes::cross(fa.tangent_x, normal);
    const F32x4 min_length = F32x4::splat(1e-5f) * scale;
    for (std::size_t edge = 0; edge < 4; ++edge) {
        const bool along_x = edge < 2;
        // The signs make the edges one loop in the order 0, 3, 1, 2, so each edge's hi end is the
        // next one's lo end.
        const F32x4 sign = F32x4::splat(edge == 0 || edge == 3 ? 1.0f : -1.0f);
        const F32x4 h = along_x ? fb.span_x : fb.span_y;
        const F32x4 mid_u = along_x ? zero : (edge == 2 ? -fb.span_x : fb.span_x);
        const F32x4 mid_v = along_x ? (edge == 0 ? -fb.span_y : fb.span_y) : zero;
        const Vec3x4 q = fb.centre + fb.tangent_x * mid_u + fb.tangent_y * mid_v;
        const Vec3x4 d = (along_x ? fb.tangent_x : fb.tangent_y) * sign;
        Interval range{-h, h};
        clip_to_slab(range, w1, corners[0], corners[2], q, d, h);
        clip_to_slab(range, w2, corners[0], corners[2], q, d, h);
        const auto at = [&](F32x4 sigma) {
            return along_x ? std::pair{sigma * sign, mid_v} : std::pair{mid_u, sigma * sign};
        };
        const auto [su, sv] = at(range.lo);
        // The strict test against h drops a start at an uncut corner, which the previous edge
        // reports as its end. A remnant no longer than min_length also gives only its end, so two
        // nearly equal points are not added.
        const Mask4 start = active & (range.hi - range.lo > min_length) & (lanes::abs(range.lo) < h);
        list.add({su, sv, zero, ids[edge]}, start, pair_count);
        const auto [eu, ev] = at(range.hi);
        const Mask4 end = active & (lanes::abs(range.hi) <= h) & (range.lo <= range.hi);
        list.add({eu, ev, zero, end_ids[edge]}, end, pair_count);
    }
}

void vertices_of_face_a_clip_face_b(const std::array<Vec3x4, 4>& corners, const Face& fb, const Vec3x4& normal,
                                    Mask4 active, const std::array<U32x4, 4>& ids, std::size_t pair_count,
                                    Candidates<8>& list) {
    const F32x4 facing = lanes::dot(normal, fb.normal);
    const F32x4 r = lanes::select(lanes::abs(facing) > F32x4::splat(1e-10f), F32x4::splat(1.0f) / facing,
                                  F32x4::splat(LARGEST));
    for (std::size_t i : {0u, 1u, 3u, 2u}) {
        const Vec3x4& v = corners[i];
        // lambda is how far v lies from B's face plane along normal. Removing it slides the corner
        // onto that plane, where x and y can be held against the half spans.
        const F32x4 lambda = lanes::dot(fb.normal, v - fb.centre) * r;
        const Vec3x4 moved = v - normal * lambda - fb.centre;
        const F32x4 x = lanes::dot(moved, fb.tangent_x);
        const F32x4 y = lanes::dot(moved, fb.tangent_y);
        const auto& c = list.counts;
        // The list holds eight entries per lane and B's four edges can add two each, so it may be
        // full before the corners come. The edges need no such check, but only because they are
        // added first.
        const Mask4 room = Mask4::from_lanes(c[0] < 8, c[1] < 8, c[2] < 8, c[3] < 8);
        const Mask4 inside = (lanes::abs(x) <= fb.span_x) & (lanes::abs(y) <= fb.span_y);
        list.add({x, y, F32x4(), ids[i]}, inside & active & room, pair_count);
    }
}

}  // namespace

void ShapeWideTester<CuboidWide, CuboidWide>::test(const CuboidWide& a, const CuboidWide& b,
                                                   const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const Mat3x4 ra = pair.rotation_a.to_matrix();
    const Mat3x4 rb = pair.rotation_b.to_matrix();
    const Mat3x4 c{ra.transpose_mul(rb.c0), ra.transpose_mul(rb.c1), ra.transpose_mul(rb.c2)};
    const Vec3x4 t = ra.transpose_mul(pair.offset);
    const Vec3x4& ha = a.half_extents;
    const Vec3x4& hb = b.half_extents;

    Axis axis = calculate_separating_axis(ha, hb, t, c);
    const F32x4 threshold = -pair.margin;
    // Lanes separated by no more than the margin count too: margin 0.02 and a gap of 0.01 give
    // overlap -0.01, which is above -0.02.
    const Mask4 active = Mask4::first_lanes(pair.pair_count) & (threshold <= axis.overlap);
    if (active.none()) {
        out.clear_flags();
        return;
    }
    // t points from A to B, so after the turn n points from B to A. The choice of both faces and
    // the sign of the depths depend on it.
    const Vec3x4 n = lanes::select(lanes::dot(axis.n, t) > F32x4(), -axis.n, axis.n);
    const Vec3x4 nw = ra * n;

    // A's face looks toward B (against nw), B's toward A (along nw).
    const Face fa = contact_face(ra, ha, Vec3x4{}, -nw);
    const Face fb = contact_face(rb, hb, pair.offset, nw);
    // corner_ids follows this order, and the slab clipping needs corners 0 and 2 to be diagonal,
    // so that this one pair bounds both slabs.
    const std::array<Vec3x4, 4> corners{
        fa.centre - fa.tangent_x * fa.span_x - fa.tangent_y * fa.span_y,
        fa.centre + fa.tangent_x * fa.span_x - fa.tangent_y * fa.span_y,
        fa.centre + fa.tangent_x * fa.span_x + fa.tangent_y * fa.span_y,
        fa.centre - fa.tangent_x * fa.span_x + fa.tangent_y * fa.span_y,
    };
    const F32x4 scale = lanes::min(lanes::max(lanes::max(ha.x, ha.y), ha.z), lanes::max(lanes::max(hb.x, hb.y), hb.z));

    // Feature ids: B's face edges by B's face axis (64 more at the end side),
    // A's corners (complemented) by A's.
    const std::array<U32x4, 4> edge_ids{by_axis(fb, 0x27, 0x1E, 0x39), by_axis(fb, 0x2F, 0x3E, 0x3B),
                                        by_axis(fb, 0x1B, 0x2D, 0x36), by_axis(fb, 0x3B, 0x2F, 0x3E)};
    const std::array<U32x4, 4> edge_end_ids{by_axis(fb, 0x67, 0x5E, 0x79), by_axis(fb, 0x6F, 0x7E, 0x7B),
                                            by_axis(fb, 0x5B, 0x6D, 0x76), by_axis(fb, 0x7B, 0x6F, 0x7E)};
    // Complementing puts the corner ids at 0xFFFFFFEA and above, clear of the edge ids, which end
    // at 0x7E.
    const std::array<U32x4, 4> corner_ids{by_axis(fa, ~0x01u, ~0x04u, ~0x10u), by_axis(fa, ~0x05u, ~0x14u, ~0x11u),
                                          by_axis(fa, ~0x15u, ~0x15u, ~0x15u), by_axis(fa, ~0x11u, ~0x05u, ~0x14u)};

    Candidates<8> list;
    edges_of_face_b_clip_face_a(fa, corners, fb, nw, scale, active, edge_ids, edge_end_ids, pair.pair_count, list);
    vertices_of_face_a_clip_face_b(corners, fb, nw, active, corner_ids, pair.pair_count, list);

    // Candidates are measured from fb.centre, so the point on A's face plane has to be as well.
    const DepthPlane plane{fa.normal, fa.centre - fb.centre, fb.tangent_x, fb.tangent_y};
    const auto [bound, counts] = list.calculate_depths_and_get_max_count(plane, nw, pair.pair_count, threshold);
    list.reduce_by_make_max_area(threshold, scale, out.flags, bound, counts);
    for (std::size_t k = 0; k < 4; ++k) {
        const Candidate& e = list.entries[k];
        // Moving B's point back by the depth lands it on A's face. With nw = (0, 1, 0), A's lower
        // face at y = -0.5 and B's upper face at y = -0.4, the depth is 0.1 and the contact sits
        // at -0.5.
        out.offsets[k] = fb.centre + fb.tangent_x * e.x + fb.tangent_y * e.y - nw * e.depth;
        out.depths[k] = e.depth;
        out.feature_ids[k] = e.feature_id;
    }
    out.normal = lanes::normalize_or(nw, Vec3x4{F32x4(), F32x4::splat(1.0f), F32x4()});
}

}  // namespace phys_collision::collision_tasks

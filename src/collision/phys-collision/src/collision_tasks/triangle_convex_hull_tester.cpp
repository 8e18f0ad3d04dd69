/*
 * Builds contact manifolds between triangles and convex hulls, up to four pairs at a time, in the
 * hull's own frame. The hull's deepest vertex against the triangle's face settles a lane if it
 * lies over the triangle; otherwise a minimum-depth search supplies normal, depth and witness.
 * Each surviving lane then clips its triangle against one hull face in scalar code and reduces the
 * candidates to contacts. The terrain variant also gives lanes whose hull has sunk to or below the
 * face a recovery contact, which overwrites the clipped result and so must come last.
 */
#include "phys_collision/collision_tasks/triangle_convex_hull_tester.hpp"

#include "phys_collision/collision_tasks/recovery_contact.hpp"

#include "lane_shorthand.hpp"

#include "phys_collision/collision_tasks/candidate_reducer.hpp"
#include "phys_collision/collision_tasks/tootbird.hpp"
#include "phys_collision/collision_tasks/triangle_support.hpp"
#include "phys_collision/shapes/convex_hull/convex_hull.hpp"
#include "phys_collision/shapes/convex_hull/wide.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace phys_collision::collision_tasks {

namespace {

using Eigen::Vector3f;
using lanes::F32x4;
using lanes::Mask4;
using lanes::Vec3x4;

using lane_shorthand::BIG;
using lane_shorthand::f;

// Hull vertex ids start here, clear of the triangle edge ids, which run from 0 to 5.
constexpr std::uint32_t FACE_VERTEX_ID = 512;

// One lane's scalar copy of the wide data: triangle vertices, unit face normal, contact normal,
// witness on the hull, and the two in-plane axes.
struct Lane {
    std::array<Vector3f, 3> t;
    Vector3f normal, n, w, u_axis, v_axis;
};

// Clips one lane's triangle and hull face against each other and reduces the candidates.
void lane_contacts(const shapes::convex_hull::ConvexHull& hull, std::span<const shapes::convex_hull::BundleLane> face,
                   const Vector3f& face_normal, const Lane& k, std::size_t cap, CandidateList& list,
                   CandidateScalarsReducer reducer, float scale, float threshold) {
    const Vector3f& n = k.n;
    const float n_face = n.dot(face_normal);
    std::array<Vector3f, 3> projected, outward;
    // Slides the triangle along the contact normal onto the hull face's plane through the witness.
    // This divides by `n_face`, which is why `run` drops lanes where it is 0.1 or less in size.
    for (std::size_t j = 0; j < 3; ++j) projected[j] = k.t[j] - n * ((k.t[j] - k.w).dot(face_normal) / n_face);
    for (std::size_t j = 0; j < 3; ++j) outward[j] = (projected[(j + 1) % 3] - projected[j]).cross(face_normal);

    const auto push = [&](const Vector3f& p, std::uint32_t id) {
        // Candidates past the cap are dropped, and hull vertices are pushed before edge points, so
        // order decides which survive.
        if (list.size() >= cap) return;
        const Vector3f d = p - k.t[0];
        list.push_back(CandidateScalar{d.dot(k.u_axis), d.dot(k.v_axis), id, 0.0f});
    };
    list.clear();
    std::array<float, 3> t_lo{-BIG, -BIG, -BIG}, t_hi{BIG, BIG, BIG};
    // Starting from the last vertex closes the loop, so the face run must not be empty.
    Vector3f prev = hull.vertex(face.back());
    for (const auto& at : face) {
        const Vector3f F = hull.vertex(at);
        bool inside = true;
        for (std::size_t j = 0; j < 3; ++j) inside = inside && (F - projected[j]).dot(outward[j]) < 0.0f;
        // A hull vertex strictly inside the projected triangle slides back along n onto the
        // triangle's plane, where every candidate is measured.
        if (inside) push(F - n * ((F - k.t[0]).dot(k.normal) / n.dot(k.normal)), FACE_VERTEX_ID + at.index());
        // m points out of the hull face when its vertices run counterclockwise about
        // `face_normal`; the clipping relies on that order.
        const Vector3f m = (F - prev).cross(face_normal);
        for (std::size_t j = 0; j < 3; ++j) {
            const float num = (F - projected[j]).dot(m);
            const float den = (projected[(j + 1) % 3] - projected[j]).dot(m);
            // A negative `den` means the triangle edge is entering, a positive one that it is
            // leaving. A hull edge at x = 1 facing +x, against a triangle edge from x = 0 to x =
            // 4, gives num 1, den 4 and an upper limit of 0.25.
            if (den < 0.0f) {
                t_lo[j] = std::max(t_lo[j], num / den);
            } else if (den > 0.0f) {
                t_hi[j] = std::min(t_hi[j], num / den);
            } else if (den == 0.0f && num < 0.0f) {
                // Parallel and outside: the reversed interval stays empty whatever later hull
                // edges do.
                t_lo[j] = BIG;
                t_hi[j] = -BIG;
            }
        }
        prev = F;
    }
    for (std::uint32_t j = 0; j < 3; ++j) {
        const float t0 = t_lo[j] >= 0.0f ? t_lo[j] : 0.0f;
        const float t1 = std::fmin(t_hi[j], 1.0f);
        // Projection along n keeps the edge parameter, so limits found on the projected edge apply
        // to the original one.
        const Vector3f edge = k.t[(j + 1) % 3] - k.t[j];
        if (t1 >= t0) push(k.t[j] + edge * t1, 2 * j);
        // A start at 0 is left out because that vertex is already the end, at 1, of the previous
        // edge.
        if (0.0f < t0 && t0 < t1) push(k.t[j] + edge * t0, 2 * j + 1);
    }
    if (list.empty()) return;
    // Dividing by `n_face` makes a dot product with this vector the distance along n to the hull
    // face, not the perpendicular one.
    reducer.reduce(-face_normal / n_face, hull.vertex(face.back()), FaceFrame{k.t[0], k.u_axis, k.v_axis}, scale,
                   threshold);
}

// `Terrain` changes three things: a hull centre behind the face does not exclude the lane, a steep
// normal is replaced by the face's, and sunk lanes get a recovery contact.
template <bool Terrain>
void run(const TriangleWide& tri, const ConvexHullWide& hulls, const PairWideView& pair,
         Convex4ContactManifoldWide& out) {
    const shapes::ShapeContainer& container =
        container_or_panic(pair.container, "ShapeContainer is required for ConvexHullWide");
    const F32x4 zero, one = f(1.0f);
    const Vec3x4 shift = get_convexhull_shift_wide(hulls, container, pair.pair_count);
    const Vec3x4 centre = Terrain ? get_center(hulls, container, pair.pair_count) : Vec3x4{};
    const lanes::Mat3x4 ra = pair.rotation_a.to_matrix();
    const lanes::Mat3x4 rb = pair.rotation_b.to_matrix();
    // Hull vertices are stored without the shift, so it is taken off the triangle here and added
    // back through `base`.
    const Vec3x4 origin_offset = rb.transpose_mul(pair.offset) + shift;
    const auto local = [&](const Vec3x4& v) { return rb.transpose_mul(ra * v) - origin_offset; };
    const std::array<Vec3x4, 3> t = {local(tri.a), local(tri.b), local(tri.c)};
    const Vec3x4 c = (t[0] + t[1] + t[2]) * f(0.33333334f);
    const Vec3x4 raw = lanes::cross(t[2] - t[0], t[1] - t[0]);
    const Vec3x4 normal = raw * (one / lanes::length(raw));
    std::array<Vec3x4, 3> inward;
    // For (0,0,0), (1,0,0), (0,1,0) the normal is (0,0,-1) and the first vector is (0,1,0),
    // towards the triangle's inside. Its length is the edge's, so the tolerance in `in_prism`
    // scales with edge length.
    for (std::size_t j = 0; j < 3; ++j) inward[j] = lanes::cross(t[(j + 1) % 3] - t[j], normal);
    const auto in_prism = [&](const Vec3x4& x, F32x4 tolerance) {
        Mask4 inside = Mask4::splat(true);
        for (std::size_t j = 0; j < 3; ++j) inside = inside & (dot(t[j] - x, inward[j]) <= tolerance);
        return inside;
    };

    const Mask4 live = Mask4::first_lanes(pair.pair_count);
    Mask4 excluded = ~live;
    if constexpr (!Terrain) {
        // The triangle is one-sided: a hull whose origin is behind the face, within its prism,
        // makes no contact.
        excluded = excluded | ((dot(c, normal) > zero) & in_prism(Vec3x4{}, zero));
        if (excluded.all()) {
            out.clear_flags();
            return;
        }
    }
    const F32x4 c_length = lanes::length(c);
    const Vec3x4 initial = lanes::select(c_length < f(1e-10f), Vec3x4{zero, one, zero}, c * (one / c_length));
    const Vec3x4 back = support_point_local_masked(hulls, -normal, &container, Mask4());
    // Positive when the hull's deepest vertex is past the face plane, negative while there is a
    // gap.
    const F32x4 back_depth = dot(back - c, -normal);
    const F32x4 sizes = hull_sizes(hulls, container, pair.pair_count);

    const Mask4 direct = excluded | in_prism(back, zero);
    Vec3x4 n = -normal;
    F32x4 depth = back_depth;
    Vec3x4 w = back;
    if (!direct.all()) {
        const lanes::Mat3x4 relative{rb.transpose_mul(ra.c0), rb.transpose_mul(ra.c1), rb.transpose_mul(ra.c2)};
        tootbird::MinimumDepthConfig config;
        // Only `excluded` lanes sit out the search; one settled by the face may still run, and the
        // selects below discard its result.
        config.inactive_lanes = excluded;
        config.minimum_depth_threshold = -pair.margin;
        config.convergence_threshold = f(1e-5f) * sizes;
        config.max_iterations = 25;
        config.shape_container = &container;
        const tootbird::MinimumDepthResult found = tootbird::find_minimum_depth(
            hulls, tri, tootbird::RelativePose<lanes::Mat3x4>{-origin_offset, relative}, initial, config);
        n = lanes::select(direct, n, found.normal);
        depth = lanes::select(direct, depth, found.depth);
        w = lanes::select(direct, w, found.witness_on_a);
    }

    Mask4 active;
    Mask4 deep;
    if constexpr (Terrain) {
        // A normal more than 60 degrees away from the reversed face normal is replaced, along with
        // its witness and depth.
        const Mask4 steep = dot(n, normal) > f(-0.5f);
        n = lanes::select(steep, -normal, n);
        w = lanes::select(steep, back, w);
        depth = lanes::select(steep, back_depth, depth);
        // The hull origin is at most 0.01 above the face plane. Such a lane is judged by the face
        // depth and dropped unless the hull centre is over the triangle.
        const Mask4 low = -dot(c, normal) <= f(0.01f);
        const Mask4 over = in_prism(centre, f(1e-6f));
        const F32x4 deciding = lanes::select(low, back_depth, depth);
        active = live & (deciding >= -pair.margin) & ~(low & ~over);
        // A sunk lane's push-out depends on nothing but its own lane.
        deep = live & low & over;
    } else {
        active = ~(excluded | (depth < -pair.margin) | (dot(n, normal) > f(0.01f)));
    }
    if ((active | deep).none()) {
        out.clear_flags();
        return;
    }
    // Lanes skipped further down keep these cleared flags and so report no contact.
    out.clear_flags();

    // Reference faces first: the candidate room is the largest kept face, at least six.
    std::array<const shapes::convex_hull::ConvexHull*, 4> lane_hull{};
    std::array<shapes::convex_hull::FacePick, 4> picks{};
    // The cap is shared: one lane's eight-vertex face gives the others room for eight too. Hence
    // this pass over the lanes finishes before any clipping starts.
    std::size_t cap = 6;
    for (int i = 0; i < 4; ++i) {
        if (!active.lane(i)) continue;
        const auto& hull = hull_or_panic(container, hulls.keys[static_cast<std::size_t>(i)], "invalid shape id");
        const Vector3f ni = n.lane(i);
        const auto pick = hull.pick_representative_face(ni, w.lane(i), hull.size() * 1e-5f);
        // Written as a negation so that a NaN also skips the lane.
        if (!(std::abs(ni.dot(pick.normal)) > 0.1f)) continue;
        lane_hull[static_cast<std::size_t>(i)] = &hull;
        picks[static_cast<std::size_t>(i)] = pick;
        cap = std::max(cap, hull.face_run(pick.face).size());
    }
    CandidateList list;
    const Vec3x4 u_axis = lanes::normalize_or(t[1] - t[0], Vec3x4{});
    const Vec3x4 v_axis = lanes::cross(u_axis, normal);
    const Vec3x4 base = pair.offset + rb * shift;
    for (int i = 0; i < 4; ++i) {
        const auto* hull = lane_hull[static_cast<std::size_t>(i)];
        if (hull == nullptr) continue;
        const Lane k{{t[0].lane(i), t[1].lane(i), t[2].lane(i)}, normal.lane(i), n.lane(i), w.lane(i),
                     u_axis.lane(i), v_axis.lane(i)};
        const auto& pick = picks[static_cast<std::size_t>(i)];
        lane_contacts(*hull, hull->face_run(pick.face), pick.normal, k, cap, list,
                      CandidateScalarsReducer{list, out, static_cast<std::size_t>(i),
                                              Pose{pair.rotation_b.lane(i), base.lane(i)}},
                      sizes.lane(i), -pair.margin.lane(i));
    }

    out.normal = rb * n;
    if constexpr (Terrain) {
        const Vec3x4 top = support_point_local_masked(hulls, normal, &container, Mask4());
        // How far the hull reaches above its centre; the recovery point lies the same distance
        // below it.
        const F32x4 extent = dot(top - centre, normal);
        const Vec3x4 point = pair.offset + rb * (centre + shift) + rb * (-normal) * extent;
        out.normal = lanes::select(deep, rb * -normal, out.normal);
        for (std::size_t slot = 0; slot < 4; ++slot) {
            out.offsets[slot] = lanes::select(deep, point, out.offsets[slot]);
            // Sunk lanes take the extent as depth in all four slots; elsewhere it only caps the
            // clipped depth.
            out.depths[slot] = lanes::select(deep, extent, lanes::min(out.depths[slot], extent));
        }
        mark_recovery_contact(out, deep);
    }
}

}  // namespace

void ShapeWideTester<TriangleWide, ConvexHullWide>::test(const TriangleWide& a, const ConvexHullWide& b,
                                                         const PairWideView& pair, Convex4ContactManifoldWide& out) {
    run<false>(a, b, pair, out);
}

// Heightfield triangles take the terrain path, with its normal limit and recovery contact.
void ShapeWideTester<HFieldTriangleWide, ConvexHullWide>::test(const HFieldTriangleWide& a, const ConvexHullWide& b,
                                                               const PairWideView& pair,
                                                               Convex4ContactManifoldWide& out) {
    run<true>(a, b, pair, out);
}

}  // namespace phys_collision::collision_tasks

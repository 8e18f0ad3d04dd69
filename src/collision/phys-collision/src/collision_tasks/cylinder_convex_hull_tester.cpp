/*
 * Collides four cylinders with convex hulls. One wide search finds each lane's direction of least
 * depth, and then each touching lane is finished by itself: a cap facing the hull is matched
 * against the projected hull face, while a curved side gives one line segment clipped to that
 * face. Lanes whose chosen face is too oblique to the direction fall back to contacts made from
 * the search's witness. The work is done in the hull's frame moved by shift, so that shift is
 * added back to the offsets near the end.
 */
#include "phys_collision/collision_tasks/cylinder_convex_hull_tester.hpp"

#include "convex_hull_tester_common.hpp"
#include "pair_count_guard.hpp"

#include "phys_collision/collision_tasks/capsule_convex_hull_tester.hpp"
#include "phys_collision/collision_tasks/common.hpp"
#include "phys_collision/shapes/convex_hull/wide.hpp"

#include "vorrik_utils/check.hpp"

#include <cmath>

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Mask4;
using lanes::Vec3x4;
using shapes::convex_hull::BundleLane;
using shapes::convex_hull::ConvexHull;

namespace {

/// What one lane's cap or side path reads, in the hull working frame.
struct LaneGeometry {
    // hull and face are borrowed, and the struct lives for one pass of the lane loop.
    const ConvexHull& hull;
    std::span<const BundleLane> face;
    Eigen::Vector3f face_normal;
    Eigen::Vector3f n;
    Eigen::Vector3f axis, ex, ez;
    float radius, half_height, margin, scale;
};

/// Cap path: the face projected along n onto the cap plane, clipped by the
/// rim circle, plus the cap sample points inside it; reduced into the lane.
void cap_path(const LaneGeometry& g, const Eigen::Vector3f& cap_centre, const std::array<Eigen::Vector2f, 4>& samples,
              std::size_t lane, const Pose& pose, CandidateList& candidates, Convex4ContactManifoldWide& out) {
    // Each edge adds at most two points, so the samples always find room.
    const std::size_t cap = 2 * g.face.size() + 4;
    const float along_axis = g.n.dot(g.axis);
    const auto cap_coordinates = [&](const Eigen::Vector3f& v) {
        // Moves v along n onto the cap's plane. This divides by n · axis, so n must not be
        // perpendicular to the cylinder's axis.
        const Eigen::Vector3f projected = v + ((cap_centre - v).dot(g.axis) / along_axis) * g.n - cap_centre;
        return Eigen::Vector2f(projected.dot(g.ex), projected.dot(g.ez));
    };
    candidates.clear();
    std::array<bool, 4> outside{false, false, false, false};
    // Starting from the last vertex lets the loop cover the closing edge too.
    Eigen::Vector2f p = cap_coordinates(g.hull.vertex(g.face.back()));
    std::uint32_t a = g.face.back().index();
    for (const BundleLane& entry : g.face) {
        const Eigen::Vector2f c = cap_coordinates(g.hull.vertex(entry));
        const std::uint32_t b = entry.index();
        const Eigen::Vector2f e = c - p;
        for (std::size_t k = 0; k < 4; ++k) {
            const float cross = e.x() * (samples[k].y() - p.y()) - e.y() * (samples[k].x() - p.x());
            // The face's winding appears reversed from the cap at the other end, so the sign that
            // means outside follows along_axis. Failing one edge is enough, as the face is convex.
            if (along_axis > 0.0f ? cross > 0.0f : cross < 0.0f) outside[k] = true;
        }
        const float qa = e.squaredNorm();
        const float qb = e.dot(p);
        const float qc = p.squaredNorm() - g.radius * g.radius;
        // Solves |p + t * e| = radius. With radius 1, p = (-2, 0) and e = (4, 0), qa = 16, qb = -8
        // and qc = 3 give disc = 16 and t = 0.25 and 0.75, the points (-1, 0) and (1, 0).
        const float disc = qb * qb - qc * qa;
        if (disc >= 0.0f) {
            const float root = std::sqrt(disc);
            const bool flat = std::fabs(qa) < 1e-12f;
            const float t_in = flat ? -qb / qa : (-qb - root) / qa;
            const float t_out = flat ? -qb / qa : (-qb + root) / qa;
            const float exit = std::min(1.0f, t_out), entry_t = std::max(0.0f, t_in);
            // The edge's mark is the same whichever way it is walked, and the added vertex index
            // tells its two points apart: a = 3, b = 5 gives 1536, so the ids are 1541 for the
            // exit and 1539 for the entry.
            const std::uint32_t shared = (a ^ b) << 8;
            if (t_out > 0.0f && candidates.size() < cap) {
                const Eigen::Vector2f q = p + exit * e;
                candidates.push_back({q.x(), q.y(), b + shared, 0.0f});
            }
            // If the edge starts inside the circle, the previous edge has already given that
            // vertex as its exit.
            if (entry_t > 0.0f && exit > entry_t && candidates.size() < cap) {
                const Eigen::Vector2f q = p + entry_t * e;
                candidates.push_back({q.x(), q.y(), a + shared, 0.0f});
            }
        }
        p = c;
        a = b;
    }
    // When the face covers the whole cap, no edge meets the rim and these samples supply the
    // contacts.
    for (std::size_t k = 0; k < 4 && candidates.size() < cap; ++k) {
        if (!outside[k]) candidates.push_back({samples[k].x(), samples[k].y(), static_cast<std::uint32_t>(k), 0.0f});
    }
    if (candidates.empty()) return;
    // Dividing by cos turns distance perpendicular to the face into distance along n: 0.01 at cos
    // = 0.5 becomes 0.02. The caller admits only |cos| above 0.1, which limits the factor to 10.
    const float cos = g.n.dot(g.face_normal);
    CandidateScalarsReducer{candidates, out, lane, pose}.reduce(
        -g.face_normal / cos, g.hull.vertex(g.face.back()), FaceFrame{cap_centre, g.ex.normalized(), g.ez.normalized()},
        g.scale, -g.margin);
}

}  // namespace

void ShapeWideTester<CylinderWide, ConvexHullWide>::test(const CylinderWide& a, const ConvexHullWide& b,
                                                         const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const shapes::ShapeContainer& container =
        container_or_panic(pair.container, "ShapeContainer is required for ConvexHullWide");
    require_pair_count_in_range(pair);
    const lanes::Mat3x4 rotation_b = pair.rotation_b.to_matrix();
    const lanes::Mat3x4 axes = hull_common::transpose_mul(rotation_b, pair.rotation_a.to_matrix());
    const Vec3x4 shift = get_convexhull_shift_wide(b, container, pair.pair_count);
    // The cylinder's centre as seen from the hull; pair.offset runs from cylinder to hull, hence
    // the minus.
    const Vec3x4 centre = -rotation_b.transpose_mul(pair.offset) - shift;
    const Vec3x4 initial = hull_common::unit_or_up(centre - get_center(b, container, pair.pair_count));
    const F32x4 scale = lanes::min(lanes::max(a.half_height, a.radius), hull_sizes(b, container, pair.pair_count));
    const auto found = tootbird::find_minimum_depth(
        b, a, tootbird::RelativePose<lanes::Mat3x4>{centre, axes}, initial,
        hull_common::search_config(pair.margin, pair.pair_count, scale * F32x4::splat(1e-5f), container, false));
    // A gap no larger than the margin still counts as touching.
    const Mask4 touching = Mask4::first_lanes(pair.pair_count) & (-pair.margin <= found.depth);
    if (touching.none()) return;

    const Vec3x4& n = found.normal;
    const Vec3x4& d = axes.c1;
    // The hull is the search's first shape, so witness_on_a lies on the hull, and stepping back by
    // the depth along n gives the cylinder's point.
    const Vec3x4 deepest = found.witness_on_a - n * found.depth;
    const F32x4 n_axis = lanes::dot(n, d);
    const Mask4 cap_lane = common::presents_cap(n_axis);
    // n points from the hull to the cylinder, so the cap facing the hull is at the end opposite to
    // n.
    const Vec3x4 cap_centre = centre + d * lanes::select(n_axis > F32x4(), -a.half_height, a.half_height);
    const Vec3x4 from_centre = deepest - centre;
    const auto samples = common::generate_interior_points(
        a, {lanes::dot(n, axes.c0), n_axis, lanes::dot(n, axes.c2)},
        {lanes::dot(from_centre, axes.c0), lanes::dot(from_centre, d), lanes::dot(from_centre, axes.c2)});
    // Removing the part along the axis puts the point at mid-height, so positions on the side line
    // run from -half_height to half_height.
    const Vec3x4 side_point = deepest - d * lanes::dot(from_centre, d);

    CandidateList candidates;
    bool fallback[4] = {false, false, false, false};
    for (int k = 0; k < 4; ++k) {
        if (!touching.lane(k)) continue;
        const ConvexHull& hull = hull_or_panic(container, b.keys[static_cast<std::size_t>(k)], "invalid hull id");
        const Eigen::Vector3f lane_n = n.lane(k);
        const auto pick = hull.pick_representative_face(lane_n, found.witness_on_a.lane(k), 0.001f * scale.lane(k));
        const float cos = lane_n.dot(pick.normal);
        // Written as a negated comparison so that a NaN cos also takes the fallback.
        if (!(std::fabs(cos) > 0.1f)) {
            fallback[k] = true;
            continue;
        }
        const auto face = hull.face_run(pick.face);
        // Must precede the uses of face.back(), which need a non-empty face.
        if (face.empty()) vorrik_utils::check::index_out_of_bounds(0, 0);
        const LaneGeometry g{hull, face, pick.normal, lane_n, d.lane(k), axes.c0.lane(k), axes.c2.lane(k),
                             a.radius.lane(k), a.half_height.lane(k), pair.margin.lane(k), scale.lane(k)};
        const Pose pose{pair.rotation_b.lane(k), pair.offset.lane(k)};
        if (cap_lane.lane(k)) {
            std::array<Eigen::Vector2f, 4> cap_samples;
            for (std::size_t s = 0; s < 4; ++s) cap_samples[s] = {samples[s].x.lane(k), samples[s].z.lane(k)};
            cap_path(g, cap_centre.lane(k), cap_samples, static_cast<std::size_t>(k), pose, candidates, out);
            continue;
        }
        // Side path: the side line through the deepest point, clipped to the face.
        const Eigen::Vector3f q = side_point.lane(k);
        const auto range = select_range_on_segment_vs_hull_face(g.axis, q, lane_n, hull, face, g.half_height);
        const auto clip = [&](float t) { return -g.half_height > t ? -g.half_height : (t > g.half_height ? g.half_height : t); };
        // The range comes as two fractions; an infinite quotient is clamped to an end of the
        // cylinder.
        const float t0 = clip(range[0] / range[1]), t1 = clip(range[2] / range[3]);
        const Eigen::Vector3f on_face = hull.vertex(face.back());
        const Mask4 lane = Mask4::from_lanes(k == 0, k == 1, k == 2, k == 3);
        const float ends[2] = {t1, t0};
        for (std::size_t slot = 0; slot < 2; ++slot) {
            const Eigen::Vector3f point = q + ends[slot] * g.axis;
            const float depth = (on_face - point).dot(pick.normal) / cos;
            out.offsets[slot].set_lane(k, pose.translation + pose.rotation * point);
            out.depths[slot].set_lane(k, depth);
            out.feature_ids[slot].set_lane(k, static_cast<std::uint32_t>(slot));
            // The second point needs a segment of real length. With half_height 1, t1 = 0.3 and t0
            // = 0.2995 the length 0.0005 is under 0.001, so only slot 0 stays.
            const bool kept = depth >= -g.margin && (slot == 0 || t1 - t0 > 0.001f * g.half_height);
            // Flags hold four lanes per slot, so the mask changes this lane and leaves its
            // neighbours' results alone.
            out.flags[slot] = kept ? out.flags[slot] | lane : and_not(out.flags[slot], lane);
        }
        for (std::size_t slot = 2; slot < 4; ++slot) out.flags[slot] = and_not(out.flags[slot], lane);
    }

    const Vec3x4 normal = rotation_b * n;
    out.normal = normal;
    const Vec3x4 moved = rotation_b * shift;
    for (std::size_t slot = 0; slot < 4; ++slot) {
        // Both paths work on points in the shifted frame, so the rotated shift is still owed here.
        if (out.flags[slot].any()) out.offsets[slot] = out.offsets[slot] + moved;
    }
    // Runs after the loop above, which would otherwise move these contacts too; shift is passed in
    // for them instead.
    hull_common::write_witness_contacts(out, fallback, pair.offset, rotation_b, shift, normal, found);
}

}  // namespace phys_collision::collision_tasks

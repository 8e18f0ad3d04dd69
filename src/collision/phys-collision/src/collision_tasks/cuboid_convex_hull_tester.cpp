/*
 * Collides four cuboid and hull pairs at a time, working in each hull's shifted frame. One wide
 * search gives the normal, depth and witness, and the cuboid face turned towards the hull becomes
 * the reference face. Each touching lane then picks a hull face; clip_lane cuts it against the
 * reference face into a candidate list, which the reducer turns into contacts. A lane whose hull
 * face is too steep takes a witness contact instead. Those are written last, because the closing
 * loop over the slots would otherwise move them a second time.
 */
#include "phys_collision/collision_tasks/cuboid_convex_hull_tester.hpp"

#include "convex_hull_tester_common.hpp"

#include "phys_collision/collision_tasks/cuboid_cuboid_tester_helper.hpp"
#include "phys_collision/shapes/convex_hull/wide.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <span>

namespace phys_collision::collision_tasks {

using cuboid_cuboid_tester_helper::structure::CuboidFaceInitConfig;
using lanes::F32x4;
using lanes::Mask4;
using lanes::Vec3x4;
using shapes::convex_hull::BundleLane;
using shapes::convex_hull::ConvexHull;

namespace {

constexpr float LARGEST = std::numeric_limits<float>::max();
// Face axis k: tangents (k + 1) mod 3 and (k + 2) mod 3.
constexpr CuboidFaceInitConfig FACE_TABLE{{1, 2, 2, 0, 0, 1}};

/// One lane's reference face: corners C0..C3 and the side normals n × s_k.
struct ReferenceFace {
    std::array<Eigen::Vector3f, 4> corners;
    // corners[k] lies on the plane of sides[k], and the side normals point out of the face, so a
    // point p is within side k when sides[k]·(p − corners[k]) is not positive.
    std::array<Eigen::Vector3f, 4> sides;
    Eigen::Vector3f centre;
    Eigen::Vector3f normal;
};

/// Clips the incident face against the reference face and appends the
/// candidates, at most `limit` of them.
void clip_lane(const ConvexHull& hull, std::span<const BundleLane> run, const ReferenceFace& face,
               const Eigen::Vector3f& n, const Eigen::Vector3f& incident_normal, const FaceFrame& frame,
               std::size_t limit, CandidateList& candidates) {
    std::array<float, 4> outside{0.0f, 0.0f, 0.0f, 0.0f};
    // frame.origin must be the run's last vertex, as the caller sets it, so that the walk starts
    // with the closing edge from the last vertex to the first.
    Eigen::Vector3f p0 = frame.origin;
    std::uint32_t i0 = run.back().index();
    for (const BundleLane& entry : run) {
        const Eigen::Vector3f p1 = hull.vertex(entry);
        const std::uint32_t i1 = entry.index();
        const Eigen::Vector3f delta = p1 - p0;
        float tmin = -LARGEST, tmax = LARGEST;
        for (std::size_t k = 0; k < 4; ++k) {
            const float at = face.sides[k].dot(face.corners[k] - p0);
            const float au = face.sides[k].dot(delta);
            const float t = at / au;
            // The part of the edge inside side k satisfies t·au ≤ at, so a negative au makes at /
            // au an entry and a positive one an exit. A parallel edge outside the side is emptied
            // for good, since later sides only raise tmin or lower tmax.
            if (au < 0.0f) {
                if (k == 0 || t > tmin) tmin = t;
            } else if (au > 0.0f) {
                if (k == 0 || t < tmax) tmax = t;
            } else if (at < 0.0f) {
                tmin = LARGEST, tmax = -LARGEST;
            }
        }
        tmax = std::min(tmax, 1.0f);
        tmin = tmin >= 0.0f ? tmin : 0.0f;
        // The xor is the same whichever way the edge is walked, and the added end index tells its
        // two points apart: indices 3 and 5 share 1536, so the exit gets 1541 and the entry 1539.
        const std::uint32_t shared = (i0 ^ i1) << 8;
        if (tmax >= tmin && candidates.size() < limit) {
            hull_common::push_point(candidates, frame, p0 + tmax * delta, i1 + shared);
        }
        // An entry at t = 0 is the start vertex, which is left to the previous edge as its exit.
        // An edge cut to 0.25..0.75 therefore adds two points, while one wholly inside adds only
        // its end.
        if (tmax > tmin && tmin > 0.0f && candidates.size() < limit) {
            hull_common::push_point(candidates, frame, p0 + tmin * delta, i0 + shared);
        }
        const Eigen::Vector3f out_of_edge = delta.cross(n);
        for (std::size_t k = 0; k < 4; ++k) {
            const float h = (face.corners[k] - p0).dot(out_of_edge);
            if (h > outside[k]) outside[k] = h;
        }
        p0 = p1;
        i0 = i1;
    }
    const float dn = std::max(-1.0f, std::min(n.dot(incident_normal), 1.0f));
    for (std::size_t k = 0; k < 4 && candidates.size() < limit; ++k) {
        if (!(outside[k] <= 0.0f)) continue;
        const Eigen::Vector3f& corner = face.corners[k];
        hull_common::push_point(candidates, frame, corner - n * ((corner - frame.origin).dot(incident_normal) / dn),
                                static_cast<std::uint32_t>(k));
    }
}

}  // namespace

// The pair must carry a shape container, and each touching lane's key must name a hull in it. When
// no lane touches, out is left as it came in.
void ShapeWideTester<CuboidWide, ConvexHullWide>::test(const CuboidWide& a, const ConvexHullWide& b,
                                                       const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const shapes::ShapeContainer& container = container_or_panic(pair.container, "container must be Some");
    const lanes::Mat3x4 rotation_b = pair.rotation_b.to_matrix();
    // The cuboid's axes in the hull's frame.
    const lanes::Mat3x4 r = hull_common::transpose_mul(rotation_b, pair.rotation_a.to_matrix());
    const Vec3x4 shift = get_convexhull_shift_wide(b, container, pair.pair_count);
    // offset runs from A to B in world axes, so its negative, rotated back, is the cuboid's centre
    // seen from the hull. Without rotation, offset (3, 0, 0) and shift (1, 0, 0) give (-4, 0, 0).
    const Vec3x4 c = -rotation_b.transpose_mul(pair.offset) - shift;
    const Vec3x4 initial = hull_common::unit_or_up(c - get_center(b, container, pair.pair_count));
    const Vec3x4& h = a.half_extents;
    const F32x4 scale = lanes::min(lanes::max(lanes::max(h.x, h.y), h.z), hull_sizes(b, container, pair.pair_count));
    tootbird::MinimumDepthConfig config =
        hull_common::search_config(pair.margin, pair.pair_count, F32x4::splat(1e-8f) * scale, container, true);
    config.stall_exit = true;
    config.stall_depth_floor = F32x4::splat(1e-4f) * scale - pair.margin;
    config.stall_limit = 4;
    const auto found =
        tootbird::find_minimum_depth(b, a, tootbird::RelativePose<lanes::Mat3x4>{c, r}, initial, config);
    const Vec3x4& n = found.normal;
    const Mask4 touching = Mask4::first_lanes(pair.pair_count) & (-pair.margin <= found.depth);
    if (touching.none()) return;

    // The cuboid face most aligned with n, turned to face the hull.
    const auto axis = cuboid_cuboid_tester_helper::structure::choose_face_axis(r, n);
    const auto tangents = FACE_TABLE.get_x_y_tangent(r, axis.x, axis.y);
    const auto spans = FACE_TABLE.get_half_span_xyz(h, axis.x, axis.y);
    const Vec3x4 face_axis = lanes::select(axis.x, r.c0, lanes::select(axis.y, r.c1, r.c2));
    const Mask4 flip = lanes::dot(face_axis, n) > F32x4();
    const Vec3x4 f = lanes::select(flip, -face_axis, face_axis);
    // t1 turns together with the face axis, which keeps t1 × t2 equal to f. Turning only one of
    // them would make the side normals point into the face.
    const Vec3x4 t1 = lanes::select(flip, -tangents.x, tangents.x);
    const Vec3x4& t2 = tangents.y;
    const Vec3x4 centre = c + f * spans[2];
    const Vec3x4 u = t1 * spans[0], v = t2 * spans[1];
    const std::array<Vec3x4, 4> corners{centre - u - v, centre + u - v, centre + u + v, centre - u + v};
    const std::array<Vec3x4, 4> side_directions{t1, t2, -t1, -t2};

    struct Incident {
        std::size_t face = 0;
        Eigen::Vector3f normal;
    };
    std::array<std::optional<Incident>, 4> incident;
    bool fallback[4] = {false, false, false, false};
    std::size_t limit = 8;
    for (int k = 0; k < 4; ++k) {
        if (!touching.lane(k)) continue;
        const ConvexHull& hull = hull_or_panic(container, b.keys[static_cast<std::size_t>(k)], "hull must exist");
        const auto pick = hull.pick_representative_face(n.lane(k), found.witness_on_a.lane(k), 1e-5f * scale.lane(k));
        // Points are later projected along n onto this face, which divides by this dot product. At
        // 0.1 the face normal is about 84 degrees away from n; anything steeper takes the witness
        // contact.
        if (std::fabs(pick.normal.dot(n.lane(k))) > 0.1f) {
            incident[static_cast<std::size_t>(k)] = Incident{pick.face, pick.normal};
            // One limit serves all lanes, at least 8 and raised to the longest picked face, so it
            // must be settled before any lane is clipped.
            limit = std::max(limit, hull.face_run(pick.face).size());
        } else {
            fallback[k] = true;
        }
    }

    CandidateList candidates;
    for (int k = 0; k < 4; ++k) {
        const auto& picked = incident[static_cast<std::size_t>(k)];
        if (!picked) continue;
        candidates.clear();
        const ConvexHull& hull = hull_or_panic(container, b.keys[static_cast<std::size_t>(k)], "hull must exist");
        const auto run = hull.face_run(picked->face);
        const auto [bv, bu] = hull_common::orthonormal_basis(picked->normal);
        const FaceFrame frame{hull.vertex(run.back()), bu, bv};
        const Eigen::Vector3f lane_n = n.lane(k);
        ReferenceFace face{{}, {}, centre.lane(k), f.lane(k)};
        for (std::size_t s = 0; s < 4; ++s) {
            face.corners[s] = corners[s].lane(k);
            face.sides[s] = lane_n.cross(side_directions[s].lane(k));
        }
        clip_lane(hull, run, face, lane_n, picked->normal, frame, limit, candidates);
        // If clipping leaves nothing, the witness stands in, so the reducer still gets one
        // candidate for a touching lane.
        if (candidates.empty()) hull_common::push_point(candidates, frame, found.witness_on_a.lane(k), 0);
        CandidateScalarsReducer{candidates, out, static_cast<std::size_t>(k),
                                {pair.rotation_b.lane(k), pair.offset.lane(k)}}
            .reduce(face.normal / lane_n.dot(face.normal), face.centre, frame, scale.lane(k), -pair.margin.lane(k));
    }

    const Vec3x4 normal = rotation_b * n;
    out.normal = normal;
    const Vec3x4 moved = rotation_b * shift;
    for (std::size_t slot = 0; slot < 4; ++slot) {
        out.offsets[slot] = out.offsets[slot] - normal * out.depths[slot] + moved;
    }
    hull_common::write_witness_contacts(out, fallback, pair.offset, rotation_b, shift, normal, found);
}

}  // namespace phys_collision::collision_tasks

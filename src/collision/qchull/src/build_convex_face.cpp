/*
 * Grows a convex hull from a seed tetrahedron, one outside point per round, until no face has
 * outside points left. A round takes an eye point, finds the faces it sees and their border,
 * closes that border with a cone of triangles, merges those with flat neighbours, and offers the
 * points of the lost faces to the new ones. Faces and half-edges that drop out are only listed
 * during the round and leave the slabs at its end, so their keys stay usable until then.
 */
#include "qchull/algo/quick_hull/build.hpp"

#include "horizon_repair.hpp"
#include "outside_assignment.hpp"
#include "seed.hpp"
#include "slot_set.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <optional>

namespace qchull::algo::quick_hull {

using face::Face;
using face::FaceMark;
using keys::FaceKey;
using keys::HalfEdgeKey;

namespace {

// The low 32 bits of a face key are its slot, which is how the pending set names faces.
std::size_t slot_of(FaceKey key) { return static_cast<std::size_t>(key.value & 0xffff'ffffu); }

// Takes the highest point out of the face's outside set; the later one wins ties.
std::uint64_t take_eye_point(Face& face, std::span<const Eigen::Vector3d> points) {
    if (face.outside_points.empty()) vorrik_utils::panic("index must exist");
    std::size_t best = 0;
    double best_height = face.height(points[face.outside_points[0]]);
    for (std::size_t i = 1; i < face.outside_points.size(); ++i) {
        const double height = face.height(points[face.outside_points[i]]);
        if (height >= best_height) {
            best_height = height;
            best = i;
        }
    }
    const std::uint64_t eye = face.outside_points[best];
    face.outside_points.remove(best);
    return eye;
}

void link_twins(ConvexFinalFaces& hull, HalfEdgeKey a, HalfEdgeKey b) {
    hull.half_edge(a).twin = b;
    hull.half_edge(b).twin = a;
}

// One call merges at most one neighbour and changes the loop, so a face is retried until nothing
// merges. Faces absorbed by an earlier one carry the Deleted mark and fail the mark test.
bool merge_pass(ConvexFinalFaces& hull, const vorrik_utils::SmallVector<FaceKey, 16>& new_faces, FaceMark mark, MergeMode mode,
                double tolerance, std::span<const Eigen::Vector3d> points) {
    for (const FaceKey key : new_faces) {
        if (hull.face(key).mark != mark) continue;
        for (;;) {
            const MergeResult result = hull.do_adjacent_merge(key, mode, tolerance, points);
            if (result == MergeResult::Broken) return false;
            if (result == MergeResult::NoMerge) break;
        }
    }
    return true;
}

}  // namespace

FaceBuildOutcome build_convex_face(std::span<const Eigen::Vector3d> points, const QuickHullParams& params) {
    detail::SeedOutcome seed = detail::seed_tetrahedron(points, params);
    if (const auto* state = std::get_if<ConvexHullConstructState>(&seed)) return Rejected{*state};
    detail::Seeded& seeded = std::get<detail::Seeded>(seed);
    ConvexFinalFaces& hull = seeded.faces;
    const detail::Tolerances tolerances = seeded.tolerances;

    HorizonList horizon;
    vorrik_utils::SmallVector<ConeFaceKeys, 16> cones;
    vorrik_utils::SmallVector<FaceKey, 16> new_faces;
    vorrik_utils::SmallVector<std::uint64_t, 64> orphans;
    detail::OutsideAssignment assignment;
    // The slots of the faces with outside points: the eye comes from the lowest.
    detail::SlotSet pending;
    hull.faces.for_each([&](FaceKey key, const Face& face) {
        if (!face.outside_points.empty()) pending.insert(slot_of(key));
    });
    for (;;) {
        const std::optional<std::size_t> eye_slot = pending.lowest();
        if (!eye_slot) return Complete{std::move(hull)};
        const FaceKey eye_face = hull.faces.key_at(*eye_slot).value();
        const std::uint64_t eye = take_eye_point(hull.face(eye_face), points);

        horizon.clear();
        hull.visible_faces.clear();
        hull.removed_edges.clear();
        cones.clear();
        new_faces.clear();
        orphans.clear();

        const HalfEdgeKey start = hull.face(eye_face).edge;
        if (!hull.get_horizon_edges(eye_face, eye, points, start, tolerances.distance, horizon)) return Failed{};
        // The test runs before any link changes, so the hull handed back is still the one the
        // previous round left. It counts the faces about to go as well: 20 faces and a horizon of
        // 6 stop at a limit of 25.
        if (hull.faces.size() + horizon.size() > params.max_faces) return LimitReached{std::move(hull)};
        detail::repair_horizon(hull, eye, points, horizon);

        // A cone of triangles from the eye over the horizon.
        if (horizon.empty()) vorrik_utils::panic("horizon_edges must have edge");
        for (const HalfEdgeKey edge : horizon) {
            face::HalfEdge& border = hull.half_edge(edge);
            // These half-edges live on, and the next horizon walk skips marked ones.
            border.visited = false;
            hull.half_edge(border.twin_key()).visited = false;
            const ConeFaceKeys cone = hull.create_triangle_face(eye, points, edge);
            cones.push_back(cone);
            new_faces.push_back(cone.face);
        }
        vorrik_utils::check::that(cones.size() > 1, "new_faces.len() > 1");
        // The pairs are twins only if the horizon is in link order: with eye 9 and borders 1-2 and
        // 2-3, cone 1 starts with 9-2 and cone 0 ends with 2-9.
        for (std::size_t k = 1; k < cones.size(); ++k) link_twins(hull, cones[k].to_tail, cones[k - 1].from_head);
        link_twins(hull, cones[cones.size() - 1].from_head, cones[0].to_tail);

        if (!merge_pass(hull, new_faces, FaceMark::Active, MergeMode::NonConvexWrtLargerFace, tolerances.distance,
                        points) ||
            !merge_pass(hull, new_faces, FaceMark::NonConvex, MergeMode::NonConvexBoth, tolerances.distance, points)) {
            return Failed{};
        }

        // Neighbours absorbed by a merge are in visible_faces too, so their points are collected
        // along with those of the faces the eye saw. This has to happen before the faces are
        // removed.
        for (const FaceKey key : hull.visible_faces) {
            Face& gone = hull.face(key);
            for (const std::uint64_t point : gone.outside_points) orphans.push_back(point);
            gone.outside_points.clear();
        }
        assignment.load(hull, new_faces);
        assignment.assign(orphans, points, tolerances.outside);

        // Old slots are erased before new ones go in. The pending set must name only live faces,
        // because the next round unwraps key_at without a test.
        for (const FaceKey key : hull.visible_faces) {
            hull.faces.remove(key);
            pending.erase(slot_of(key));
        }
        for (const FaceKey key : new_faces) {
            const Face* kept = hull.faces.get(key);
            if (kept != nullptr && !kept->outside_points.empty()) pending.insert(slot_of(key));
        }
        for (const HalfEdgeKey key : hull.removed_edges) hull.half_edges.remove(key);
        if (hull.faces.size() < 4) return Failed{};
    }
}

}  // namespace qchull::algo::quick_hull

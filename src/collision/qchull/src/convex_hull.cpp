/*
 * Turns a point set into flat hull arrays. build_convex_hull runs the face builder, passes its
 * outcome through validation and flattens whichever half-edge hull comes back; a failed build
 * gives nullopt at once. Flattening renumbers the vertices and integrates volume and centre of
 * mass in the same loop that writes the face indices.
 */
#include "qchull/algo/quick_hull/convex_hull.hpp"

#include "loop_walk.hpp"

#include <vorrik_utils/error.hpp>

#include <limits>

namespace qchull::algo::quick_hull {

using keys::FaceKey;
using keys::HalfEdgeKey;

namespace {

constexpr std::uint32_t kUnused = std::numeric_limits<std::uint32_t>::max();

std::vector<FaceKey> live_faces(const ConvexFinalFaces& hull) {
    std::vector<FaceKey> live;
    for (std::size_t slot = 0; slot < hull.faces.slot_count(); ++slot) {
        if (const std::optional<FaceKey> key = hull.faces.key_at(slot)) live.push_back(*key);
    }
    return live;
}

// Flattens the half-edge hull: used vertices in index order, one reversed
// (counter-clockwise from outside) run per non-degenerate face.
ConvexHull flatten(const ConvexFinalFaces& hull, std::span<const Eigen::Vector3d> points,
                   ConvexHullConstructState state) {
    const std::vector<FaceKey> live = live_faces(hull);
    std::vector<std::uint8_t> used(points.size(), 0);
    for (const FaceKey key : live) {
        detail::walk_loop(hull, hull.face(key).edge, [&](HalfEdgeKey, const face::HalfEdge& edge) {
            used[edge.tail] = 1;
            used[edge.head] = 1;
        });
    }

    ConvexHull result;
    result.state = state;
    std::vector<std::uint32_t> new_index(points.size(), kUnused);
    // New indices close the gaps: if points 0, 2 and 5 are used, they become 0, 1 and 2.
    // Degenerate faces count as use, so a vertex can be listed without a face index naming it.
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!used[i]) continue;
        new_index[i] = static_cast<std::uint32_t>(result.points.size());
        result.points.push_back(points[i]);
    }

    Eigen::Vector3d moment = Eigen::Vector3d::Zero();
    for (const FaceKey key : live) {
        const face::Face& face = hull.face(key);
        // Written this way, the test also drops a face whose area is NaN.
        if (!(face.double_area > 0.0)) continue;
        result.face_offsets.push_back(static_cast<std::uint32_t>(result.face_indices.size()));
        const face::HalfEdge& first = hull.half_edge(face.edge);
        const Eigen::Vector3d& a0 = points[first.tail];
        result.face_indices.push_back(new_index[first.head]);
        std::size_t steps = 0;
        // For a triangle a, b, c entered at a-b, walking prev emits the heads b, a, c, which is
        // the stored order reversed.
        for (HalfEdgeKey edge_key = first.prev_key(); edge_key != face.edge;) {
            if (++steps > hull.half_edges.size()) vorrik_utils::panic("face loop does not close");
            const face::HalfEdge& edge = hull.half_edge(edge_key);
            result.face_indices.push_back(new_index[edge.head]);
            const Eigen::Vector3d& head = points[edge.head];
            const Eigen::Vector3d& tail = points[edge.tail];
            // Signed volume of the tetrahedron from the origin to a0, tail and head. The edge that
            // ends at a0 adds zero, and faces turned towards the origin subtract, so the origin
            // may lie outside the hull.
            const double volume = a0.dot(head.cross(tail)) / 6.0;
            result.volume += volume;
            moment += volume * (a0 + tail + head);
            edge_key = edge.prev_key();
        }
        result.normals.push_back(face.normal);
        result.plane_offsets.push_back(face.normal.dot(points[first.head]));
        result.area += face.double_area;
    }
    // A tetrahedron with one corner at the origin has its centroid at the sum of the other three
    // over 4; moment left that division out.
    result.center_of_mass = moment / (4.0 * result.volume);
    return result;
}

}  // namespace

std::optional<ConvexHull> build_convex_hull(std::span<const Eigen::Vector3d> points, const QuickHullParams& params) {
    FaceBuildOutcome outcome = build_convex_face(points, params);
    if (std::holds_alternative<Failed>(outcome)) return std::nullopt;
    RebuildResult rebuilt = validate_and_rebuild_if_needed(std::move(outcome), points, params);
    if (auto* unchanged = std::get_if<rebuild::Unchanged>(&rebuilt)) {
        return flatten(unchanged->faces, points, ConvexHullConstructState::Success);
    }
    if (auto* kept = std::get_if<rebuild::Kept>(&rebuilt)) {
        return flatten(kept->faces, points, ConvexHullConstructState::FaceCountLimitHit);
    }
    // A rebuilt hull indexes its own substitute points, so it can't be flattened against the
    // caller's span.
    if (auto* substitute = std::get_if<rebuild::Rebuilt>(&rebuilt)) {
        return flatten(substitute->faces, substitute->points, substitute->state);
    }
    return std::nullopt;
}

}  // namespace qchull::algo::quick_hull

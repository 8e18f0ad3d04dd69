/*
 * Computes substitute points for a hull by shifting its face planes outward and intersecting them
 * three at a time. The live faces are listed first, then one triple of faces is recorded per
 * vertex, and only after all planes have been raised are the triples solved. Entry order follows
 * the loop walk, not the point indices.
 */
#include "substitutes.hpp"

#include "loop_walk.hpp"

#include <cmath>
#include <optional>

namespace qchull::algo::quick_hull::detail {

using face::Face;
using keys::FaceKey;
using keys::HalfEdgeKey;

std::vector<Eigen::Vector3d> pushed_out_vertices(ConvexFinalFaces& hull, std::span<const Eigen::Vector3d> points) {
    struct VertexRecord {
        FaceKey faces[3];
    };
    std::vector<FaceKey> live;
    for (std::size_t slot = 0; slot < hull.faces.slot_count(); ++slot) {
        if (const std::optional<FaceKey> key = hull.faces.key_at(slot)) live.push_back(*key);
    }

    std::vector<bool> recorded(points.size(), false);
    std::vector<VertexRecord> records;
    for (const FaceKey key : live) {
        walk_loop(hull, hull.face(key).edge, [&](HalfEdgeKey, const face::HalfEdge& edge) {
            if (recorded[edge.tail]) return;
            recorded[edge.tail] = true;
            // The triple is the face of this edge, the one across it and the one across the edge
            // before it. Where more than three faces meet, the others have no influence on the
            // moved vertex.
            const face::HalfEdge& before = hull.half_edge(edge.prev_key());
            records.push_back({{edge.owner_key(), hull.half_edge(edge.twin_key()).owner_key(),
                                hull.half_edge(before.twin_key()).owner_key()}});
        });
    }

    for (const Eigen::Vector3d& point : points) {
        for (const FaceKey key : live) {
            Face& plane = hull.face(key);
            const double height = plane.height(point);
            if (height >= 0.0 && height > plane.max_outside_distance) plane.max_outside_distance = height;
        }
    }

    std::vector<Eigen::Vector3d> moved;
    moved.reserve(records.size());
    for (const VertexRecord& record : records) {
        const Face& a = hull.face(record.faces[0]);
        const Face& b = hull.face(record.faces[1]);
        const Face& c = hull.face(record.faces[2]);
        // Each plane is written as normal.x = d and the system is solved by Cramer's rule: normals
        // along x, y and z with d = 1, 2, 3 give det = 1 and the point (1, 2, 3).
        const double da = a.normal.dot(a.center) + a.max_outside_distance;
        const double db = b.normal.dot(b.center) + b.max_outside_distance;
        const double dc = c.normal.dot(c.center) + c.max_outside_distance;
        const Eigen::Vector3d bc = b.normal.cross(c.normal);
        const Eigen::Vector3d ca = c.normal.cross(a.normal);
        const Eigen::Vector3d ab = a.normal.cross(b.normal);
        const double det = a.normal.dot(bc);
        // Nearly dependent normals have no stable intersection, so the vertex is dropped and the
        // result can be shorter than the record list.
        if (std::abs(det) < 1e-6) continue;
        moved.push_back((da * bc + db * ca + dc * ab) / det);
    }
    return moved;
}

}  // namespace qchull::algo::quick_hull::detail

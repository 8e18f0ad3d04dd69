/*
 * Joins a face with a neighbour by cutting out the edges they share and closing the two remaining
 * runs into one loop. do_adjacent_merge picks the edge to dissolve, merge_faces makes the cut,
 * connect_half_edges mends each junction, and clean_up_loop drops leftovers before the plane is
 * recomputed. Nothing is erased here: removed half-edges and absorbed faces are only listed, in
 * removed_edges and visible_faces, and stay in the slabs.
 */
#include "qchull/algo/quick_hull/final_faces.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <cmath>

// Face merging: after each expansion, new faces absorb neighbours across
// edges that are not clearly convex, so coplanar regions become one polygon.

namespace qchull::algo::quick_hull {

using face::Face;
using face::FaceMark;
using face::HalfEdge;
using keys::FaceKey;
using keys::HalfEdgeKey;

// Height of the neighbour's centre over this face's plane; a negative value means the edge is
// convex. The top of a unit cube against one side gives (0.5, 0, -0.5) dot +z = -0.5.
double ConvexFinalFaces::opp_face_distance(HalfEdgeKey edge) const {
    const HalfEdge* found = half_edges.get(edge);
    if (found == nullptr) vorrik_utils::panic("edge must exist");
    const Face& owner = face(found->owner_key());
    const Face& across = face(neighbour_face_key(edge));
    return (across.center - owner.center).dot(owner.normal);
}

// Works because removed half-edges can still be followed along next. If the whole loop is removed,
// the step limit ends the walk and the result is itself a removed half-edge.
HalfEdgeKey ConvexFinalFaces::skip_removed(HalfEdgeKey edge) const {
    const std::size_t limit = half_edges.size();
    for (std::size_t steps = 0; is_removed(edge) && steps < limit; ++steps) edge = half_edge(edge).next_key();
    return edge;
}

// Stops after the first merge, because merge_faces rewrites the loop being walked; the caller asks
// again. In the larger-face mode, an edge that fails only against the smaller face's plane is not
// merged, but a call that ends without a merge then marks the face NonConvex for the second pass.
MergeResult ConvexFinalFaces::do_adjacent_merge(FaceKey face_key, MergeMode mode, double tolerance,
                                                std::span<const Eigen::Vector3d> points) {
    const HalfEdgeKey first = face(face_key).edge;
    HalfEdgeKey edge = first;
    std::size_t steps = 0;
    bool non_convex = false;
    do {
        if (++steps > half_edges.size()) return MergeResult::Broken;
        const HalfEdgeKey next = half_edge(edge).next_key();
        if (!is_removed(edge)) {
            const NeighbourFace neighbour = get_neighbour_face(edge);
            const Face& merged = face(face_key);
            if (neighbour.face_key != face_key && neighbour.face->mark != FaceMark::Deleted) {
                const double larger_area = std::max(merged.double_area, neighbour.face->double_area);
                // The allowance grows with face size, from 1 to 100 times tolerance: a double_area
                // of 0.09 gives 1, 100 gives 20, and 10000 would give 200 but is capped at 100.
                const double tol = std::min(std::max(2.0 * std::sqrt(larger_area), 1.0) * tolerance, 100.0 * tolerance);
                bool merge = false;
                if (mode == MergeMode::NonConvexBoth) {
                    merge = opp_face_distance(edge) > -tol || opp_face_distance(neighbour.twin) > -tol;
                } else {
                    // Measure the smaller face's centre against the larger face's plane first.
                    const bool larger = merged.double_area > neighbour.face->double_area;
                    const HalfEdgeKey first_test = larger ? edge : neighbour.twin;
                    const HalfEdgeKey second_test = larger ? neighbour.twin : edge;
                    if (opp_face_distance(first_test) > -tol) {
                        merge = true;
                    } else if (opp_face_distance(second_test) > -tol) {
                        non_convex = true;
                    }
                }
                if (merge) return merge_faces(face_key, edge, neighbour.twin, neighbour.face_key, points);
            }
        }
        edge = next;
    } while (edge != first);
    if (non_convex) face(face_key).mark = FaceMark::NonConvex;
    return MergeResult::NoMerge;
}

// A discarded triangle joins visible_faces so that its outside points are reassigned and its slot
// is freed with the others.
void ConvexFinalFaces::take_discarded(FaceKey face_key, const ConnectResult& result) {
    if (!result.discarded) return;
    vorrik_utils::check::that(*result.discarded != face_key, "discarded face != merged face");
    visible_faces.push_back(*result.discarded);
}

// adj_prev and adj_next move along this face's loop, opp_prev and opp_next along the neighbour's.
// Twins run opposite ways, so adj_prev pairs with opp_next and opp_prev with adj_next. Broken can
// come back after marks and links have changed, so the hull must then be given up, as the builder
// does.
MergeResult ConvexFinalFaces::merge_faces(FaceKey face_key, HalfEdgeKey edge, HalfEdgeKey twin, FaceKey neighbour_key,
                                          std::span<const Eigen::Vector3d> points) {
    face(neighbour_key).mark = FaceMark::Deleted;
    removed_edges.push_back(edge);
    removed_edges.push_back(twin);
    visible_faces.push_back(neighbour_key);

    HalfEdgeKey adj_prev = half_edge(edge).prev_key();
    HalfEdgeKey adj_next = half_edge(edge).next_key();
    HalfEdgeKey opp_prev = half_edge(twin).prev_key();
    HalfEdgeKey opp_next = half_edge(twin).next_key();
    const std::size_t limit = half_edges.size();

    // Extend the shared chain backward, then forward.
    bool enclosed = false;
    // Two faces may touch along several edges in a row; a shared edge left in would make the
    // merged face border itself.
    for (std::size_t steps = 0; neighbour_face_key(adj_prev) == neighbour_key; ++steps) {
        if (steps > limit) return MergeResult::Broken;
        removed_edges.push_back(adj_prev);
        removed_edges.push_back(opp_next);
        adj_prev = half_edge(adj_prev).prev_key();
        opp_next = half_edge(opp_next).next_key();
        if (half_edge(adj_prev).prev_key() == adj_prev) return MergeResult::Broken;
        if (opp_next == twin) {
            enclosed = true;
            break;
        }
    }
    if (!enclosed) {
        const HalfEdgeKey opp_prev_start = opp_prev;
        for (std::size_t steps = 0; neighbour_face_key(adj_next) == neighbour_key; ++steps) {
            if (steps > limit) return MergeResult::Broken;
            removed_edges.push_back(opp_prev);
            removed_edges.push_back(adj_next);
            opp_prev = half_edge(opp_prev).prev_key();
            adj_next = half_edge(adj_next).next_key();
            if (opp_prev == twin) {
                enclosed = true;
                break;
            }
            if (opp_prev == opp_prev_start) return MergeResult::Broken;
        }
    }

    if (enclosed) {
        // The neighbour's whole loop borders this face: it simply disappears.
        if (face(face_key).edge == edge) face(face_key).edge = adj_next;
        take_discarded(face_key, connect_half_edges(face_key, adj_prev, adj_next, points));
        HalfEdgeKey key = twin;
        for (std::size_t steps = 0; steps <= limit; ++steps) {
            removed_edges.push_back(key);
            key = half_edge(key).next_key();
            if (key == twin) break;
        }
    } else {
        reowned_.clear();
        // Ownership changes before the junctions are mended, because connect_half_edges looks
        // across edges and compares the owners it finds with face_key.
        for (HalfEdgeKey key = opp_next;; key = half_edge(key).next_key()) {
            if (reowned_.size() > limit) return MergeResult::Broken;
            half_edge(key).owner_face = face_key;
            reowned_.push_back(key);
            if (key == opp_prev) break;
        }
        if (face(face_key).edge == edge) face(face_key).edge = adj_next;

        // Two squares joined over one edge keep three half-edges each. This call leads the
        // neighbour's run into this face at one end, and the second call leads this face into the
        // run at the other, closing a loop of six.
        const ConnectResult head = connect_half_edges(face_key, opp_prev, adj_next, points);
        take_discarded(face_key, head);
        if (head.moved) face(face_key).edge = adj_next;

        HalfEdgeKey tail_second = opp_next;
        if (head.was_discarded && opp_next == opp_prev) {
            // The neighbour's last outside half-edge went with the discarded triangle.
            tail_second = adj_next;
            const HalfEdge& second = half_edge(tail_second);
            const bool foreign = std::find(reowned_.begin(), reowned_.end(), tail_second) == reowned_.end();
            if (second.owner_face == face_key && foreign) {
                for (const HalfEdgeKey key : reowned_) removed_edges.push_back(key);
            }
        }
        const ConnectResult tail = connect_half_edges(face_key, adj_prev, tail_second, points);
        take_discarded(face_key, tail);
        if (tail.moved) face(face_key).edge = tail_second;
    }

    // The plane is computed by walking next from the face's edge, so removed half-edges must be
    // out of the loop first.
    clean_up_loop(face_key);
    face(face_key).update_normal_and_center(half_edges, points);
    return MergeResult::Merged;
}

// With x and y removed from the run p, x, y, q, p.next becomes q and q.prev becomes p. Both
// directions matter: the normal is summed along next, while flattening walks prev.
void ConvexFinalFaces::clean_up_loop(FaceKey face_key) {
    const std::size_t limit = half_edges.size();
    Face& merged = face(face_key);
    merged.edge = skip_removed(merged.edge);
    const HalfEdgeKey start = merged.edge;
    HalfEdgeKey key = start;
    for (std::size_t steps = 0; steps < limit; ++steps) {
        HalfEdgeKey next = half_edge(key).next_key();
        if (is_removed(next)) {
            next = skip_removed(next);
            half_edge(key).next = next;
            half_edge(next).prev = key;
        }
        key = next;
        if (key == start) break;
    }
}

// Links hedge_prev to hedge, and drops the vertex between them when one triangle lies across both.
// The keys are references because the junction may shift along the loop; moved tells the caller to
// refresh the face's edge.
ConnectResult ConvexFinalFaces::connect_half_edges(FaceKey face_key, HalfEdgeKey& hedge_prev, HalfEdgeKey& hedge,
                                                   std::span<const Eigen::Vector3d> points) {
    const FaceKey across_prev = neighbour_face_key(hedge_prev);
    const FaceKey across = neighbour_face_key(hedge);
    ConnectResult result;
    if (across_prev != across || across_prev == face_key) {
        // The merged face borders itself on both sides of the junction, so step outward until at
        // least one side meets another face.
        if (across_prev == face_key && across == face_key) {
            const std::size_t limit = half_edges.size();
            std::size_t steps = 0;
            do {
                hedge_prev = half_edge(hedge_prev).prev_key();
                hedge = half_edge(hedge).next_key();
                result.moved = true;
            } while (neighbour_face_key(hedge_prev) == face_key && neighbour_face_key(hedge) == face_key &&
                     ++steps < limit);
        }
        half_edge(hedge_prev).next = hedge;
        half_edge(hedge).prev = hedge_prev;
        return result;
    }

    Face& neighbour = face(across);
    if (neighbour.vertex_count != 3) {
        // A larger neighbour keeps the vertex between the two half-edges.
        half_edge(hedge_prev).next = hedge;
        half_edge(hedge).prev = hedge_prev;
        return result;
    }

    // The neighbour triangle loses its middle vertex and disappears; its third
    // side becomes the twin of the joined half-edge.
    Face& merged = face(face_key);
    if (merged.edge == hedge_prev) merged.edge = hedge;
    removed_edges.push_back(hedge_prev);
    const HalfEdgeKey new_prev = half_edge(hedge_prev).prev_key();
    const HalfEdgeKey entry_twin = half_edge(hedge).twin_key();
    // With hedge_prev a-b, hedge b-c and the triangle c-b, b-a, a-c, this finds c-a in the face
    // beyond. hedge then becomes a-c, with c-a as its twin.
    HalfEdgeKey hedge_opp = half_edge(half_edge(entry_twin).prev_key()).twin_key();
    const HalfEdge& opposite = half_edge(hedge_opp);
    // The merged face also lies beyond the triangle's third side, so the join moves on to the
    // half-edge after it.
    if (opposite.owner_face == face_key && !is_removed(opposite.next_key())) {
        hedge = opposite.next_key();
        hedge_opp = half_edge(hedge).twin_key();
        result.moved = true;
    }
    const std::size_t limit = half_edges.size();
    HalfEdgeKey key = entry_twin;
    for (std::size_t steps = 0; steps <= limit; ++steps) {
        // After a move new_prev is spared, because it is linked to hedge below.
        if (!(result.moved && key == new_prev)) removed_edges.push_back(key);
        key = half_edge(key).next_key();
        if (key == entry_twin) break;
    }
    neighbour.mark = FaceMark::Deleted;
    result.discarded = across;
    result.was_discarded = true;

    HalfEdge& joined = half_edge(hedge);
    joined.tail = half_edge(new_prev).head;
    joined.prev = new_prev;
    joined.twin = hedge_opp;
    half_edge(new_prev).next = hedge;
    half_edge(hedge_opp).twin = hedge;
    neighbour.update_normal_and_center(half_edges, points);
    return result;
}

}  // namespace qchull::algo::quick_hull

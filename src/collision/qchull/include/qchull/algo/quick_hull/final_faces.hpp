#pragma once

#include "qchull/algo/face.hpp"
#include "qchull/keys.hpp"
#include "vorrik_utils/small_vector.hpp"

#include <Eigen/Dense>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qchull::algo::quick_hull {

/// Criterion of a merge pass: new faces are first merged against the larger
/// neighbour's plane, faces marked non-convex then against both planes.
enum class MergeMode : std::uint8_t { NonConvexWrtLargerFace = 0, NonConvexBoth = 1 };

enum class MergeResult : std::uint8_t { NoMerge = 0, Merged = 1, Broken = 2 };

/// The keys of a triangle inserted by `init_triangle_face`.
struct TriangleKeys {
    keys::FaceKey face;
    keys::HalfEdgeKey ab;
    keys::HalfEdgeKey bc;
    keys::HalfEdgeKey ca;
};

/// The keys of a triangle raised over a horizon half-edge.
struct ConeFaceKeys {
    keys::FaceKey face;
    /// eye -> tail of the horizon half-edge
    keys::HalfEdgeKey to_tail;
    /// head of the horizon half-edge -> eye
    keys::HalfEdgeKey from_head;
};

struct NeighbourFace {
    keys::HalfEdgeKey twin;
    keys::FaceKey face_key;
    face::Face* face;
};

struct ConnectResult {
    std::optional<keys::FaceKey> discarded;
    bool was_discarded = false;
    bool moved = false;
};

using HorizonList = vorrik_utils::SmallVector<keys::HalfEdgeKey, 32>;

/// The working hull of one build: faces and half-edges in generational slabs,
/// and the keys to delete at the end of the current iteration.
struct ConvexFinalFaces {
    face::FaceSlab faces = face::FaceSlab::with_capacity(4);
    face::HalfEdgeSlab half_edges = face::HalfEdgeSlab::with_capacity(64);
    vorrik_utils::SmallVector<keys::HalfEdgeKey, 32> removed_edges;
    /// Faces seen from the eye, added by the horizon repair, or absorbed or
    /// discarded by merging.
    vorrik_utils::SmallVector<keys::FaceKey, 16> visible_faces;

    /// Lookups that abort with "index not found" when the key does not resolve;
    /// inline, as the build spends much of its time in them.
    face::Face& face(keys::FaceKey key) { return found(faces.get(key)); }
    const face::Face& face(keys::FaceKey key) const { return found(faces.get(key)); }
    face::HalfEdge& half_edge(keys::HalfEdgeKey key) { return found(half_edges.get(key)); }
    const face::HalfEdge& half_edge(keys::HalfEdgeKey key) const { return found(half_edges.get(key)); }

    /// Inserts the face of the loop a -> b -> c; twins are left absent.
    TriangleKeys init_triangle_face(std::span<const Eigen::Vector3d> points, std::uint64_t a, std::uint64_t b,
                                    std::uint64_t c);

    /// Inserts the face eye -> tail(h) -> head(h) that reuses the horizon
    /// half-edge h (which keeps its twin).
    ConeFaceKeys create_triangle_face(std::uint64_t eye, std::span<const Eigen::Vector3d> points,
                                      keys::HalfEdgeKey horizon_edge);

    /// The face across `edge`.
    NeighbourFace get_neighbour_face(keys::HalfEdgeKey edge);

    /// Depth-first search of the faces visible from the eye, starting at
    /// `face_key` and its half-edge `start`: visible faces go to
    /// `visible_faces`, the edges between two of them to `removed_edges`, the
    /// edges bordering an invisible face to `horizon`. False when `start` does
    /// not resolve.
    bool get_horizon_edges(keys::FaceKey face_key, std::uint64_t eye, std::span<const Eigen::Vector3d> points,
                           keys::HalfEdgeKey start, double tolerance, HorizonList& horizon);

    /// Height of the centre of the face across `edge` above the owner of `edge`.
    double opp_face_distance(keys::HalfEdgeKey edge) const;

    /// Merges `face_key` with the first neighbour across a not clearly convex
    /// edge.
    MergeResult do_adjacent_merge(keys::FaceKey face_key, MergeMode mode, double tolerance,
                                  std::span<const Eigen::Vector3d> points);

    /// Joins `hedge_prev -> hedge` inside the loop of `face_key`, discarding a
    /// neighbour triangle whose middle vertex became redundant.
    ConnectResult connect_half_edges(keys::FaceKey face_key, keys::HalfEdgeKey& hedge_prev, keys::HalfEdgeKey& hedge,
                                     std::span<const Eigen::Vector3d> points);

private:
    template <class T>
    static T& found(T* value) {
        if (value == nullptr) [[unlikely]] not_found();
        return *value;
    }
    [[noreturn]] static void not_found();

    struct HorizonFrame {
        keys::FaceKey face;
        keys::HalfEdgeKey start;
        keys::HalfEdgeKey current;
        bool started;
    };

    keys::FaceKey neighbour_face_key(keys::HalfEdgeKey edge) const;
    bool is_removed(keys::HalfEdgeKey edge) const { return removed_edges.contains(edge); }
    keys::HalfEdgeKey skip_removed(keys::HalfEdgeKey edge) const;
    void clean_up_loop(keys::FaceKey face_key);
    void take_discarded(keys::FaceKey face_key, const ConnectResult& result);
    MergeResult merge_faces(keys::FaceKey face_key, keys::HalfEdgeKey edge, keys::HalfEdgeKey twin,
                            keys::FaceKey neighbour_key, std::span<const Eigen::Vector3d> points);

    std::vector<HorizonFrame> horizon_stack_;
    std::vector<keys::HalfEdgeKey> reowned_;
};

}  // namespace qchull::algo::quick_hull

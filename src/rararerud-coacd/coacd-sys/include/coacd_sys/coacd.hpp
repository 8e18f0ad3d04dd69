#pragma once

// The entries of the convex-decomposition library and the layout of its
// meshes. Only the shims call them; everything else goes through the shims.

#include <cstdint>

extern "C" {

/// A borrowed input mesh: x y z per vertex, three signed indices per triangle.
struct MeshRef {
    const double* vertices_ptr;
    std::uint64_t vertices_count;
    const std::int32_t* triangles_ptr;
    std::uint64_t triangles_count;
};

/// One result mesh, owned by the library.
struct NativeMesh {
    double* vertices_ptr;
    std::uint64_t vertices_count;
    std::int32_t* triangles_ptr;
    std::uint64_t triangles_count;
};

/// The library's result; released only with `CoACD_freeMeshArray`, once.
struct NativeMeshArray {
    NativeMesh* meshes_ptr;
    std::uint64_t meshes_count;
};

/// Splits the closed surface `input` into convex parts; throws
/// `std::invalid_argument` for a null array, a non-finite coordinate, an
/// index out of range or no triangle, and `std::bad_alloc`. Each piece is
/// measured by its concavity: the largest distance from points sampled on
/// its hull to the piece. The settings:
/// - `threshold`: pieces above this concavity are cut again.
/// - `max_convex_hull`: at most this many parts (-1: no limit beyond 512).
/// - `preprocess_mode` (0 auto, 1 on, 2 off) and `prep_resolution`: the cut
///   search runs on a copy with its vertices clustered on a grid of
///   `prep_resolution` cells along the longest side, always (on), never
///   (off) or when the surface has more than `prep_resolution` squared
///   triangles (auto); the parts' hulls come from the full surface.
/// - `sample_resolution`: hull points per concavity measure (an eighth of
///   them, at least 32, to rank candidate cuts).
/// - `mcts_nodes`: evenly spaced cuts per axis, each moved to the nearest
///   vertex; `mcts_iteration`: refinement rounds around the best cut with
///   halving steps.
/// - `mcts_max_depth`: checked by the caller, unused.
/// - `pca`: cut along the piece's principal axes instead of x, y, z.
/// - `merge`: afterwards joins neighbouring parts while their union stays
///   within `threshold`.
/// - `decimate` with `max_ch_vertex`: each part keeps at most that many
///   (at least 4) spread-out hull vertices.
/// - `extrude` with `extrude_margin`: parts grow that far across their cuts.
/// - `apx_mode`: 0 convex hulls, 1 boxes along the part's principal axes.
/// - `seed`: the sample positions.
/// - `real_metric`: concavity in mesh units, not over the mesh diagonal.
NativeMeshArray CoACD_run(const MeshRef& input, double threshold, std::int32_t max_convex_hull,
                          std::int32_t preprocess_mode, std::int32_t prep_resolution, std::int32_t sample_resolution,
                          std::int32_t mcts_nodes, std::int32_t mcts_iteration, std::int32_t mcts_max_depth, bool pca,
                          bool merge, bool decimate, std::int32_t max_ch_vertex, bool extrude, double extrude_margin,
                          std::int32_t apx_mode, std::uint32_t seed, bool real_metric);

/// One of "off", "debug", "info", "warn", "error", "critical"; throws on any
/// other name.
void CoACD_setLogLevel(const char* level);

void CoACD_freeMeshArray(NativeMeshArray array);
}

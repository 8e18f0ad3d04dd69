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

/// May throw.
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

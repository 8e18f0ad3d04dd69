#pragma once

// One in-memory mesh split into convex parts: the mesh is put into the
// library's layout without degenerate triangles, decomposed under the
// library lock, and the parts are copied out.

#include "rararerud_coacd/native.hpp"
#include "rararerud_coacd/error.hpp"

#include <tarquen_scene_descriptor/assets/mesh_data.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace rararerud_coacd {

struct ConvexMeshPart {
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

struct DecomposeResult {
    /// In the library's order.
    std::vector<ConvexMeshPart> parts;
    /// Per part: vertex count, triangle count.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> part_sizes;
    /// The locked library call only.
    std::chrono::steady_clock::duration elapsed{};
    std::size_t input_vertex_count = 0;
    /// Before degenerate triangles were dropped.
    std::size_t input_triangle_count = 0;
    std::size_t part_count = 0;
};

/// Throws `CoACDError`.
DecomposeResult decompose_convex(const tarquen_scene_descriptor::assets::MeshData& mesh, const CoACDConfig& config);

}  // namespace rararerud_coacd

#pragma once

// A mesh cooked into a signed-distance octree: the box around the mesh,
// widened by a margin, is refined to the deepest level wherever a triangle
// passes, balanced so that face neighbours differ by at most one level, and
// every leaf carries the exact signed distance at its eight corners.

#include "rararerud_sdf_cooking/bvh.hpp"

#include <tarquen_scene_descriptor/assets/mesh_data.hpp>
#include <morton_octree/builder.hpp>
#include <morton_octree/octree.hpp>
#include <phys_geom/aabb3.hpp>
#include <vorrik_utils/error.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace rararerud_sdf_cooking::builder {

using phys_geom::aabb3::Aabb3;

inline constexpr std::uint8_t kSdfMaxDepth = 6;
/// Share of the mesh extent added on each side of the root box, per axis.
inline constexpr float kSdfBoundMargin = 0.1f;

/// Corner k lies at the upper x face when bit 2 of k is set, the upper y face
/// for bit 1 and the upper z face for bit 0.
using SdfCornerDistances = std::array<float, 8>;
using SdfOctree = morton_octree::octree::MortonOctree<SdfCornerDistances>;
using SdfOctreeBuilder = morton_octree::builder::MortonOctreeBuilder<SdfCornerDistances>;

struct SdfOctreeData {
    SdfOctree octree;
    /// The scaled vertices' box, without the margin.
    Aabb3 mesh_bound;
};

class SdfBuildError : public vorrik_utils::Error {
public:
    struct NoVertices {};
    struct NoTriangles {};
    struct VertexIndexOutOfRange {
        std::size_t triangle;
        std::uint32_t vertex;
        std::size_t vertex_count;
    };
    struct NonFiniteVertex {
        std::size_t triangle;
    };
    struct DegenerateTriangle {
        std::size_t triangle;
    };
    struct DegenerateMeshBound {};
    struct Octree {
        std::string message;
    };
    using Case = std::variant<NoVertices, NoTriangles, VertexIndexOutOfRange, NonFiniteVertex, DegenerateTriangle,
                              DegenerateMeshBound, Octree>;

    explicit SdfBuildError(Case error);
    const Case& error() const noexcept { return error_; }

private:
    Case error_;
};

/// Throws `SdfBuildError`.
SdfOctreeData build_sdf_octree_data(const tarquen_scene_descriptor::assets::MeshData& mesh,
                                    const std::optional<Eigen::Vector3f>& scale);

/// Appends the triangle unless its area is at most 2^-23, which is counted and
/// sampled (first 8 indices) instead. Throws `NonFiniteVertex`.
void push_non_degenerate_triangle(std::vector<bvh::Triangle>& triangles, std::size_t& degenerate_count,
                                  std::vector<std::size_t>& degenerate_samples, std::size_t index,
                                  const bvh::Triangle& triangle);

/// The box of the scaled vertices. Throws `DegenerateMeshBound` unless every
/// extent is finite and positive.
Aabb3 scaled_mesh_bound(const std::vector<Eigen::Vector3f>& vertices, const std::optional<Eigen::Vector3f>& scale);

/// The triangles touching one cell, in triangle order.
struct CellTriangles {
    std::vector<std::uint32_t> triangles;
    bool any = false;
};

/// The working state of one build.
class SdfBuildContext {
public:
    explicit SdfBuildContext(std::vector<bvh::Triangle> triangles) : bvh(std::move(triangles)) {}

    float signed_distance_at_corner(const Eigen::Vector3f& point);
    SdfCornerDistances corner_distances_of(const Aabb3& box);

    const CellTriangles& cell_triangle_overlap(const morton_octree::key::MortonKey& key, const Aabb3& box,
                                               const Aabb3& root_bound, std::uint8_t max_depth);
    const CellTriangles& rebuild_cell_triangle_overlap(const morton_octree::key::MortonKey& key, const Aabb3& box,
                                                       const Aabb3& root_bound, std::uint8_t max_depth);
    /// The candidates that touch `box`.
    CellTriangles overlapping(const std::vector<std::uint32_t>& candidates, const Aabb3& box) const;
    void store(const morton_octree::key::MortonKey& key, CellTriangles entry);

    bvh::SdfBuildBvh bvh;

private:
    struct CornerBitsHash {
        std::size_t operator()(const std::array<std::uint32_t, 3>& bits) const noexcept;
    };
    std::unordered_map<std::array<std::uint32_t, 3>, float, CornerBitsHash> corner_distances_;
    std::unordered_map<morton_octree::key::MortonKey, CellTriangles, morton_octree::key::MortonKeyHash>
        cell_triangles_;
};

/// Splits leaf `index` into its eight children with their overlap lists and
/// corner distances; returns their positions. Throws `SdfBuildError`.
std::array<std::size_t, 8> split_leaf_with_sdf(SdfOctreeBuilder& builder, std::size_t index, SdfBuildContext& context);

/// Face neighbours end at most one level apart. Throws `SdfBuildError`.
void balance_sdf_octree_grade_one(SdfOctreeBuilder& builder, SdfBuildContext& context);

}  // namespace rararerud_sdf_cooking::builder

#pragma once

// One sub-mesh as it arrives from a reader becomes a `CanonicalMesh`. No
// tolerance anywhere: vertices weld when every attribute word is bit-equal,
// a triangle is degenerate only when two corners weld together, and a mesh
// without triangles is replaced by the convex hull of its points.

#include "rararerud_mesh_cooking/toolkit/canonical_mesh.hpp"

#include <vorrik_utils/error.hpp>

#include <cstdint>
#include <utility>
#include <variant>

namespace rararerud_mesh_cooking::toolkit {

class CanonicalizeError : public vorrik_utils::Error {
public:
    struct InconsistentAttributeLength {
        std::string mesh;
        std::string attribute;
        std::size_t found;
        std::size_t expected;
        std::string display() const;
    };
    struct MissingVertices {
        std::string mesh;
        std::string display() const;
    };
    struct NonFiniteAttributes {
        std::string mesh;
        std::size_t count;
        std::string display() const;
    };
    struct TriangleIndexOutOfRange {
        std::string mesh;
        std::size_t triangle;
        std::uint32_t index;
        std::size_t vertex_count;
        std::string display() const;
    };
    struct EmptyAfterDegenerateRemoval {
        std::string mesh;
        std::string display() const;
    };
    struct PointCloudHullFailed {
        std::string mesh;
        std::string message;
        std::string display() const;
    };
    using Case = std::variant<InconsistentAttributeLength, MissingVertices, NonFiniteAttributes,
                              TriangleIndexOutOfRange, EmptyAfterDegenerateRemoval, PointCloudHullFailed>;

    explicit CanonicalizeError(Case value);
    const Case& value() const noexcept { return value_; }

private:
    Case value_;
};

/// Throws `CanonicalizeError`.
std::pair<CanonicalMesh, CanonicalizeStats> canonicalize_mesh(tarquen_scene_descriptor::assets::MeshData mesh);

/// The attribute lists of the welded vertices.
struct UniqueVertexLists {
    std::vector<Eigen::Vector3f> vertices;
    std::optional<std::vector<Eigen::Vector3f>> normal;
    std::optional<std::vector<Eigen::Vector2f>> texcoord;
    std::optional<std::vector<Eigen::Vector4f>> tangents;
};

/// Hash of the attribute words of vertex `index` (position, then normal,
/// texture coordinate and tangent when present).
std::uint64_t hash_unique_vertex(const UniqueVertexLists& lists, std::uint32_t index);

}  // namespace rararerud_mesh_cooking::toolkit

#pragma once

#include <tarquen_scene_descriptor/assets/mesh_data.hpp>
#include <phys_geom/aabb3.hpp>

#include <array>
#include <cstddef>
#include <span>

namespace rararerud_mesh_cooking::toolkit {

using tarquen_scene_descriptor::assets::Triangle;

/// A cleaned sub-mesh: welded vertices, no degenerate triangles, every vertex
/// referenced, every present attribute list one entry per vertex.
struct CanonicalMesh {
    std::vector<Eigen::Vector3f> vertices;
    /// Never empty.
    std::vector<Triangle> triangles;
    std::optional<std::vector<Eigen::Vector2f>> texcoord;
    std::optional<std::vector<Eigen::Vector3f>> normal;
    std::optional<std::vector<Eigen::Vector4f>> tangents;
    std::string name;
    /// Of `vertices`.
    phys_geom::aabb3::Aabb3 bounds;

    /// The corner positions of triangle `t`.
    std::array<Eigen::Vector3f, 3> triangle(std::size_t t) const;
};

/// The box of `points` (not empty).
phys_geom::aabb3::Aabb3 bounds_of(std::span<const Eigen::Vector3f> points);

/// Only logged: input and output vertex and triangle counts, and the removed
/// degenerate triangles.
struct CanonicalizeStats {
    std::size_t input_vertices = 0;
    std::size_t output_vertices = 0;
    std::size_t input_triangles = 0;
    std::size_t output_triangles = 0;
    std::size_t removed_degenerate_triangles = 0;
};

}  // namespace rararerud_mesh_cooking::toolkit

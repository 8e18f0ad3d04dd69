/*
 * Builds closed triangle meshes, a box and a sphere whose flat facets lie slightly inside the true
 * surface. Each function fills the vertices first, since triangles are index triples into them,
 * wound counter-clockwise seen from outside.
 */
#pragma once

// Closed test meshes with known signed distances.

#include <tarquen_scene_descriptor/assets/mesh_data.hpp>

#include <cmath>
#include <numbers>

namespace rararerud_sdf_cooking::test {

namespace assets = tarquen_scene_descriptor::assets;

// The box [lo, hi] as 8 vertices and 12 outward triangles.
inline assets::MeshData box_mesh(const Eigen::Vector3f& lo, const Eigen::Vector3f& hi) {
    assets::MeshData mesh;
    for (int i = 0; i < 8; ++i) {
        mesh.vertices.emplace_back(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z());
    }
    // Bits 0, 1 and 2 of a vertex index pick hi for x, y and z, so 5 is (hi, lo, hi). The outward
    // winding relies on lo being below hi on each axis.
    mesh.triangles = std::vector<assets::Triangle>{{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                                   {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},
                                                   {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    mesh.name = "box";
    return mesh;
}

// A latitude-longitude sphere of radius `r` with its vertices on the sphere:
// 2 · slices · (stacks - 1) triangles.
inline assets::MeshData sphere_mesh(float r, std::uint32_t slices, std::uint32_t stacks) {
    assets::MeshData mesh;
    mesh.vertices.emplace_back(0.0f, 0.0f, r);
    for (std::uint32_t i = 1; i < stacks; ++i) {
        for (std::uint32_t j = 0; j < slices; ++j) {
            const double theta = std::numbers::pi * i / stacks, phi = 2.0 * std::numbers::pi * j / slices;
            mesh.vertices.emplace_back(float(r * std::sin(theta) * std::cos(phi)),
                                       float(r * std::sin(theta) * std::sin(phi)), float(r * std::cos(theta)));
        }
    }
    const auto bottom = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.emplace_back(0.0f, 0.0f, -r);
    // Index of vertex j on ring i, after the top pole at 0. j wraps to close the seam: with 4
    // slices, ring(2, 4) is 1 + 4 + 0 = 5. Rings start at 1, so stacks must be at least 2.
    const auto ring = [&](std::uint32_t i, std::uint32_t j) { return 1 + (i - 1) * slices + j % slices; };
    std::vector<assets::Triangle> triangles;
    for (std::uint32_t j = 0; j < slices; ++j) {
        triangles.push_back({0, ring(1, j), ring(1, j + 1)});
        // Takes j + 1 before j, the reverse of the top fan, to keep the winding outward.
        triangles.push_back({bottom, ring(stacks - 1, j + 1), ring(stacks - 1, j)});
        for (std::uint32_t i = 1; i + 1 < stacks; ++i) {
            triangles.push_back({ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)});
            triangles.push_back({ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)});
        }
    }
    mesh.triangles = std::move(triangles);
    mesh.name = "sphere";
    return mesh;
}

}  // namespace rararerud_sdf_cooking::test

/*
 * Builds solids as triangle lists for the decomposition tests, wound outwards as long as the sizes
 * are positive. The box, L and U shapes go through one extruder, which raises walls from the
 * outline and closes both ends from a separate rectangle tiling, giving each triangle three
 * vertices of its own. The torus instead shares vertices between neighbouring faces through
 * wrapped grid indices.
 */
#pragma once

// Closed test meshes with known volumes.

#include <tarquen_scene_descriptor/assets/mesh_data.hpp>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace rararerud_coacd::testing {

using tarquen_scene_descriptor::assets::MeshData;

// A prism of height `height` over a counter-clockwise outline; the caps are
// the rectangles {x0, y0, x1, y1} that tile the outline.
inline MeshData prism(const std::vector<std::array<float, 2>>& outline,
                      const std::vector<std::array<float, 4>>& cap_rectangles, float height) {
    MeshData mesh;
    mesh.name = "prism";
    // The list is an optional, so it must be engaged before `add` writes through it.
    mesh.triangles.emplace();
    const auto add = [&](Eigen::Vector3f a, Eigen::Vector3f b, Eigen::Vector3f c) {
        // Read before the insert, so n is the index of the first of the three new vertices.
        const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), {a, b, c});
        mesh.triangles->push_back({n, n + 1, n + 2});
    };
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const auto& p = outline[i];
        // The modulo joins the last outline point back to the first; without it the final wall
        // would be missing.
        const auto& q = outline[(i + 1) % outline.size()];
        const Eigen::Vector3f p0(p[0], p[1], 0), q0(q[0], q[1], 0), p1(p[0], p[1], height), q1(q[0], q[1], height);
        add(p0, q0, q1);
        add(p0, q1, p1);
    }
    for (const auto& r : cap_rectangles) {
        const Eigen::Vector3f a(r[0], r[1], 0), b(r[2], r[1], 0), c(r[2], r[3], 0), d(r[0], r[3], 0);
        const Eigen::Vector3f up(0, 0, height);
        // The bottom pair runs clockwise seen from above so that it faces down; the top pair runs
        // the other way.
        add(a, c, b);
        add(a, d, c);
        add(a + up, b + up, c + up);
        add(a + up, c + up, d + up);
    }
    return mesh;
}

// Four walls and one cap rectangle give 4 * 2 + 4 = 12 triangles and 36 unshared vertices.
inline MeshData box(float x, float y, float z) { return prism({{0, 0}, {x, 0}, {x, y}, {0, y}}, {{0, 0, x, y}}, z); }

/// Volume 3.
inline MeshData l_prism() {
    return prism({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {{0, 0, 2, 1}, {0, 1, 1, 2}}, 1);
}

/// Volume 5.
inline MeshData u_prism() {
    return prism({{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}},
                 {{0, 0, 3, 1}, {0, 1, 1, 2}, {2, 1, 3, 2}}, 1);
}

inline MeshData torus(float major, float minor, int rings, int sides) {
    MeshData mesh;
    mesh.name = "torus";
    mesh.triangles.emplace();
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < sides; ++j) {
            const double u = 2 * std::numbers::pi * i / rings;
            const double v = 2 * std::numbers::pi * j / sides;
            mesh.vertices.emplace_back((major + minor * std::cos(v)) * std::cos(u),
                                       (major + minor * std::cos(v)) * std::sin(u), minor * std::sin(v));
        }
    }
    // Wraps both directions to close the seams: with 4 rings and 3 sides, at(4, 3) is vertex 0
    // again.
    const auto at = [&](int i, int j) { return static_cast<std::uint32_t>((i % rings) * sides + (j % sides)); };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < sides; ++j) {
            mesh.triangles->push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.triangles->push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    return mesh;
}

}  // namespace rararerud_coacd::testing

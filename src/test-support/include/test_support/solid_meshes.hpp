#pragma once

// Test meshes with known solid volumes: closed prisms, containers, unions of
// boxes and a mesh with a hole.

#include <tarquen_scene_descriptor/assets/mesh_data.hpp>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace rararerud_coacd::testing {

using tarquen_scene_descriptor::assets::MeshData;

// A prism of height `height` over a counter-clockwise outline; the caps are
// the rectangles {x0, y0, x1, y1} that tile the outline.
inline MeshData prism(const std::vector<std::array<float, 2>>& outline,
                      const std::vector<std::array<float, 4>>& cap_rectangles, float height) {
    MeshData mesh;
    mesh.name = "prism";
    mesh.triangles.emplace();
    const auto add = [&](Eigen::Vector3f a, Eigen::Vector3f b, Eigen::Vector3f c) {
        const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), {a, b, c});
        mesh.triangles->push_back({n, n + 1, n + 2});
    };
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const auto& p = outline[i];
        const auto& q = outline[(i + 1) % outline.size()];
        const Eigen::Vector3f p0(p[0], p[1], 0), q0(q[0], q[1], 0), p1(p[0], p[1], height), q1(q[0], q[1], height);
        add(p0, q0, q1);
        add(p0, q1, p1);
    }
    for (const auto& r : cap_rectangles) {
        const Eigen::Vector3f a(r[0], r[1], 0), b(r[2], r[1], 0), c(r[2], r[3], 0), d(r[0], r[3], 0);
        const Eigen::Vector3f up(0, 0, height);
        add(a, c, b);
        add(a, d, c);
        add(a + up, b + up, c + up);
        add(a + up, c + up, d + up);
    }
    return mesh;
}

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
    const auto at = [&](int i, int j) { return static_cast<std::uint32_t>((i % rings) * sides + (j % sides)); };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < sides; ++j) {
            mesh.triangles->push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.triangles->push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    return mesh;
}

/// Appends the closed box between `low` and `high`, faces wound
/// counter-clockwise seen from outside.
inline void add_box(MeshData& mesh, const Eigen::Vector3f& low, const Eigen::Vector3f& high) {
    const auto at = [&](int corner) {
        return Eigen::Vector3f((corner & 1) ? high.x() : low.x(), (corner & 2) ? high.y() : low.y(),
                               (corner & 4) ? high.z() : low.z());
    };
    const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
    for (int corner = 0; corner < 8; ++corner) mesh.vertices.push_back(at(corner));
    static constexpr std::array<std::array<std::uint32_t, 4>, 6> kFaces = {
        {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}};
    for (const auto& f : kFaces) {
        mesh.triangles->push_back({first + f[0], first + f[1], first + f[2]});
        mesh.triangles->push_back({first + f[0], first + f[2], first + f[3]});
    }
}

/// A box standing on z = 0, 1 wide, with walls 0.1 thick, a floor 0.1 thick
/// and its top open up to `rim`.
inline MeshData open_box(float rim) {
    constexpr float kOuterHalf = 0.5f;
    constexpr float kInnerHalf = 0.4f;
    constexpr float kFloor = 0.1f;
    MeshData mesh;
    mesh.name = "open_box";
    mesh.triangles.emplace();
    const auto quad = [&](const std::array<Eigen::Vector3f, 4>& corners) {
        const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), corners.begin(), corners.end());
        mesh.triangles->push_back({n, n + 1, n + 2});
        mesh.triangles->push_back({n, n + 2, n + 3});
    };
    const std::array<Eigen::Vector2f, 4> square = {Eigen::Vector2f(-1, -1), Eigen::Vector2f(1, -1),
                                                    Eigen::Vector2f(1, 1), Eigen::Vector2f(-1, 1)};
    const auto ring = [&](float half, int k, float z) {
        const Eigen::Vector2f c = half * square[k % 4];
        return Eigen::Vector3f(c.x(), c.y(), z);
    };
    quad({ring(kOuterHalf, 0, 0), ring(kOuterHalf, 3, 0), ring(kOuterHalf, 2, 0), ring(kOuterHalf, 1, 0)});
    quad({ring(kInnerHalf, 0, kFloor), ring(kInnerHalf, 1, kFloor), ring(kInnerHalf, 2, kFloor),
          ring(kInnerHalf, 3, kFloor)});
    for (int k = 0; k < 4; ++k) {
        quad({ring(kOuterHalf, k, 0), ring(kOuterHalf, k + 1, 0), ring(kOuterHalf, k + 1, rim), ring(kOuterHalf, k, rim)});
        quad({ring(kOuterHalf, k, rim), ring(kOuterHalf, k + 1, rim), ring(kInnerHalf, k + 1, rim),
              ring(kInnerHalf, k, rim)});
        quad({ring(kInnerHalf, k, kFloor), ring(kInnerHalf, k, rim), ring(kInnerHalf, k + 1, rim),
              ring(kInnerHalf, k + 1, kFloor)});
    }
    return mesh;
}

/// The surface swept by the closed (r, z) outline, counter-clockwise in the
/// (r, z) plane, around the z axis in `segments` steps; outline points with
/// r = 0 lie on the axis.
inline MeshData revolve(const std::vector<std::array<float, 2>>& outline, int segments) {
    MeshData mesh;
    mesh.name = "revolved";
    mesh.triangles.emplace();
    std::vector<std::uint32_t> first;
    for (const auto& [r, z] : outline) {
        first.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
        const int copies = r == 0.0f ? 1 : segments;
        for (int j = 0; j < copies; ++j) {
            const double angle = 2 * std::numbers::pi * j / segments;
            mesh.vertices.emplace_back(r * std::cos(angle), r * std::sin(angle), z);
        }
    }
    const auto at = [&](std::size_t i, int j) {
        return outline[i][0] == 0.0f ? first[i] : first[i] + static_cast<std::uint32_t>(j % segments);
    };
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const std::size_t k = (i + 1) % outline.size();
        for (int j = 0; j < segments; ++j) {
            if (outline[i][0] != 0.0f) mesh.triangles->push_back({at(i, j), at(i, j + 1), at(k, j + 1)});
            if (outline[k][0] != 0.0f) mesh.triangles->push_back({at(i, j), at(k, j + 1), at(k, j)});
        }
    }
    return mesh;
}

/// A cup of radius 0.5 and height 1 with walls 0.04 thick and a floor 0.06
/// thick, round in 48 segments.
inline MeshData revolved_cup() {
    MeshData mesh = revolve({{0, 0}, {0.5f, 0}, {0.5f, 1}, {0.46f, 1}, {0.46f, 0.06f}, {0, 0.06f}}, 48);
    mesh.name = "revolved_cup";
    return mesh;
}

/// A hemispherical shell of outer radius 0.5 and inner radius 0.45, open at
/// z = 0, the sphere in 8 steps of latitude and 32 of longitude.
inline MeshData bowl() {
    constexpr int kSteps = 8;
    std::vector<std::array<float, 2>> outline;
    // Step i of kSteps from the bottom (on the axis) to the rim (at z = 0).
    const auto point = [](float radius, int i) -> std::array<float, 2> {
        if (i == 0) return {0.0f, -radius};
        if (i == kSteps) return {radius, 0.0f};
        const double angle = std::numbers::pi / 2 * i / kSteps;
        return {static_cast<float>(radius * std::sin(angle)), static_cast<float>(-radius * std::cos(angle))};
    };
    for (int i = 0; i <= kSteps; ++i) outline.push_back(point(0.5f, i));
    for (int i = kSteps; i >= 0; --i) outline.push_back(point(0.45f, i));
    MeshData mesh = revolve(outline, 32);
    mesh.name = "bowl";
    return mesh;
}

/// The open box of rim 1 with a square handle loop of three boxes on its +x
/// wall; the handle touches the wall without sharing its vertices.
inline MeshData mug() {
    MeshData mesh = open_box(1.0f);
    mesh.name = "mug";
    add_box(mesh, {0.5f, -0.05f, 0.75f}, {0.8f, 0.05f, 0.85f});
    add_box(mesh, {0.5f, -0.05f, 0.15f}, {0.8f, 0.05f, 0.25f});
    add_box(mesh, {0.7f, -0.05f, 0.25f}, {0.8f, 0.05f, 0.75f});
    return mesh;
}

/// A seat on four legs with a back, six boxes that touch at faces.
inline MeshData chair() {
    MeshData mesh;
    mesh.name = "chair";
    mesh.triangles.emplace();
    add_box(mesh, {0, 0, 0.5f}, {1, 1, 0.6f});
    for (const float x : {0.0f, 0.9f}) {
        for (const float y : {0.0f, 0.9f}) add_box(mesh, {x, y, 0}, {x + 0.1f, y + 0.1f, 0.5f});
    }
    add_box(mesh, {0, 0, 0.6f}, {0.1f, 1, 1.3f});
    return mesh;
}

/// The U prism with one of its top cap's triangles missing.
inline MeshData holed_u_prism() {
    MeshData mesh = u_prism();
    mesh.name = "holed_u_prism";
    const auto& v = mesh.vertices;
    for (auto it = mesh.triangles->begin(); it != mesh.triangles->end(); ++it) {
        if (v[(*it)[0]].z() == 1.0f && v[(*it)[1]].z() == 1.0f && v[(*it)[2]].z() == 1.0f) {
            mesh.triangles->erase(it);
            break;
        }
    }
    return mesh;
}

/// Six times the volume enclosed by the mesh's triangles, summed in double.
inline double signed_volume(const MeshData& mesh) {
    double six = 0.0;
    for (const auto& tri : *mesh.triangles) {
        six += mesh.vertices[tri[0]].cast<double>().dot(
            mesh.vertices[tri[1]].cast<double>().cross(mesh.vertices[tri[2]].cast<double>()));
    }
    return six / 6.0;
}

struct TableShape {
    std::string name;
    MeshData mesh;
    /// The solid's volume; for the holed mesh, the closed mesh's.
    double volume;
};

/// The shapes every decomposition check runs on.
inline std::vector<TableShape> shape_table() {
    std::vector<TableShape> table;
    const auto add = [&](std::string name, MeshData mesh) {
        const double volume = signed_volume(mesh);
        table.push_back({std::move(name), std::move(mesh), volume});
    };
    add("open_box_0_3", open_box(0.3f));
    add("open_box_0_6", open_box(0.6f));
    add("open_box_1_0", open_box(1.0f));
    add("open_box_2_0", open_box(2.0f));
    add("mug", mug());
    add("revolved_cup", revolved_cup());
    add("bowl", bowl());
    add("l_prism", l_prism());
    add("u_prism", u_prism());
    add("chair", chair());
    add("torus", torus(1.0f, 0.3f, 32, 8));
    table.push_back({"holed_u_prism", holed_u_prism(), 5.0});
    return table;
}

}  // namespace rararerud_coacd::testing

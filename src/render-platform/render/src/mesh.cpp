/*
 * Checks that a mesh's arrays agree with one another and builds the cuboid, the UV sphere and the
 * plane. The builders emit triangle lists wound counter-clockwise seen from the side their normals
 * point to, with one normal and one uv per position, which is what `validate` demands. They leave
 * tangents unset. The renderer calls `validate` before it interleaves the arrays, as it reads them
 * all by position index.
 */
#include <render_platform/render/mesh.hpp>

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <numbers>

namespace render_platform::render {

// Throws at the first mismatch. A mesh with no positions and no indices passes, so callers have to
// deal with empty ones themselves.
void Mesh::validate() const {
    const std::size_t n = positions.size();
    const auto check = [n](std::string_view name, std::size_t size) {
        if (size != n) throw vorrik_utils::Error(fmt::format("mesh attribute {} has {} values for {} positions", name, size, n));
    };
    check("normals", normals.size());
    check("uvs", uvs.size());
    if (tangents) check("tangents", tangents->size());
    if (indices.size() % 3 != 0) throw vorrik_utils::Error(fmt::format("mesh has {} indices, not a multiple of 3", indices.size()));
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // The largest index allowed is n - 1; with no positions at all, the first index already
        // fails.
        if (indices[i] >= n) throw vorrik_utils::Error(fmt::format("mesh index {} at {} is out of range for {} positions", indices[i], i, n));
    }
}

Mesh Mesh::cuboid(float x_length, float y_length, float z_length) {
    const Eigen::Vector3f half(0.5f * x_length, 0.5f * y_length, 0.5f * z_length);
    struct Face {
        Eigen::Vector3f n, u, v;
    };
    // u x v = n, so the corners below run counter-clockwise seen from outside.
    const std::array<Face, 6> faces{{
        {Eigen::Vector3f::UnitX(), -Eigen::Vector3f::UnitZ(), Eigen::Vector3f::UnitY()},
        {-Eigen::Vector3f::UnitX(), Eigen::Vector3f::UnitZ(), Eigen::Vector3f::UnitY()},
        {Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitX(), -Eigen::Vector3f::UnitZ()},
        {-Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitX(), Eigen::Vector3f::UnitZ()},
        {Eigen::Vector3f::UnitZ(), Eigen::Vector3f::UnitX(), Eigen::Vector3f::UnitY()},
        {-Eigen::Vector3f::UnitZ(), -Eigen::Vector3f::UnitX(), Eigen::Vector3f::UnitY()},
    }};
    const std::array<Eigen::Vector2f, 4> corners{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    Mesh mesh;
    for (const Face& face : faces) {
        // Each face has four vertices of its own, 24 in all, because a corner shared by three
        // faces needs three different normals.
        const auto base = static_cast<std::uint32_t>(mesh.positions.size());
        for (const Eigen::Vector2f& c : corners) {
            // The sum has components of 1 or -1, which `half` scales to the box. For lengths 2, 4
            // and 6, the first corner of the +X face is (1, -1, 1) and becomes (1, -2, 3).
            mesh.positions.push_back((face.n + c.x() * face.u + c.y() * face.v).cwiseProduct(half));
            mesh.normals.push_back(face.n);
            // v is flipped so that 0 lies on the edge towards `v` of the face and 1 on the
            // opposite one.
            mesh.uvs.emplace_back(0.5f * (c.x() + 1.0f), 0.5f * (1.0f - c.y()));
        }
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
    }
    return mesh;
}

Mesh Mesh::uv_sphere(float radius, std::uint32_t sectors, std::uint32_t stacks) {
    if (sectors < 3 || stacks < 2) throw vorrik_utils::Error(fmt::format("a sphere needs at least 3 sectors and 2 stacks, got {} and {}", sectors, stacks));
    Mesh mesh;
    constexpr float pi = std::numbers::pi_v<float>;
    for (std::uint32_t i = 0; i <= stacks; ++i) {
        const float theta = pi * static_cast<float>(i) / static_cast<float>(stacks);
        // Runs to `sectors` inclusive: the seam is stored twice, with u = 0 and u = 1. With one
        // shared vertex, the last sector would squeeze the whole texture backwards into its width.
        for (std::uint32_t j = 0; j <= sectors; ++j) {
            const float phi = 2.0f * pi * static_cast<float>(j) / static_cast<float>(sectors);
            const Eigen::Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), -std::sin(theta) * std::sin(phi));
            mesh.positions.push_back(radius * n);
            mesh.normals.push_back(n);
            mesh.uvs.emplace_back(static_cast<float>(j) / static_cast<float>(sectors), static_cast<float>(i) / static_cast<float>(stacks));
        }
    }
    const std::uint32_t row = sectors + 1;
    for (std::uint32_t i = 0; i < stacks; ++i) {
        for (std::uint32_t j = 0; j < sectors; ++j) {
            // a and b are the upper and lower vertex on one side of the quad, d and c those on the
            // other. With 4 sectors a row has 5 vertices, so i = 1, j = 2 gives a = 7, b = 12, c =
            // 13, d = 8.
            const std::uint32_t a = i * row + j, b = (i + 1) * row + j, c = (i + 1) * row + j + 1, d = i * row + j + 1;
            // The pole rows would give triangles of zero area.
            if (i + 1 != stacks) mesh.indices.insert(mesh.indices.end(), {a, b, c});
            if (i != 0) mesh.indices.insert(mesh.indices.end(), {a, c, d});
        }
    }
    return mesh;
}

Mesh Mesh::plane(float size) { return plane(size, size); }

Mesh Mesh::plane(float x_size, float z_size) {
    const float hx = 0.5f * x_size, hz = 0.5f * z_size;
    Mesh mesh;
    mesh.positions = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
    mesh.normals.assign(4, Eigen::Vector3f::UnitY());
    mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The positions run clockwise seen from +Y, so the indices take them in reverse to face up.
    mesh.indices = {0, 2, 1, 0, 3, 2};
    return mesh;
}

}  // namespace render_platform::render

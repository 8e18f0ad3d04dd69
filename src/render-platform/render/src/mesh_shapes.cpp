/*
 * Builds the icosphere, the capsule and the cylinder, centred on the origin and, for the last two,
 * with Y as the axis. The icosphere splits the triangles of an icosahedron and shares vertices
 * between faces; the other two lay out rings of vertices and join neighbouring rings with quads.
 * All of them work on unit directions, which double as normals, and apply the radius when a
 * position is stored. Triangles wind counter-clockwise seen from outside.
 */
#include <render_platform/render/mesh.hpp>

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

namespace render_platform::render {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// u east from +X towards -Z, v from the north pole (+Y) down, as the UV sphere.
Eigen::Vector2f sphere_uv(const Eigen::Vector3f& n) {
    // `atan2` gives -0.5 to 0.5 turns, and the negative half is moved up by one: +Z comes out as
    // -0.25 and becomes 0.75.
    float u = std::atan2(-n.z(), n.x()) / (2.0f * kPi);
    if (u < 0.0f) u += 1.0f;
    // Rounding can leave y just past 1, where `acos` would return NaN. The equator, y = 0, gives v
    // = 0.5.
    return {u, std::acos(std::clamp(n.y(), -1.0f, 1.0f)) / kPi};
}

}  // namespace

// Every level turns one face into four: 20 faces become 80, then 320 with 162 vertices at two
// subdivisions. Zero subdivisions leave the icosahedron. Growth is fourfold per level and nothing
// here caps it.
Mesh Mesh::icosphere(float radius, std::uint32_t subdivisions) {
    // The golden ratio: with it, the twelve points below are the corners of a regular icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<Eigen::Vector3f> points{{-1, t, 0}, {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                        {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (Eigen::Vector3f& p : points) p.normalize();
    std::vector<std::array<std::uint32_t, 3>> faces{
        {0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (std::uint32_t level = 0; level < subdivisions; ++level) {
        // Each edge's midpoint is made once, so neighbouring faces share it.
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> midpoints;
        const auto midpoint = [&](std::uint32_t a, std::uint32_t b) {
            // The two faces at an edge walk it in opposite directions, so the pair is ordered to
            // make (7, 3) and (3, 7) the same key.
            const auto key = std::minmax(a, b);
            // The size before the push is the index the new point is about to get.
            const auto [found, inserted] = midpoints.try_emplace(key, static_cast<std::uint32_t>(points.size()));
            // The middle of a chord lies inside the sphere; normalizing moves it out to the
            // surface.
            if (inserted) points.push_back((points[a] + points[b]).normalized());
            return found->second;
        };
        std::vector<std::array<std::uint32_t, 3>> finer;
        finer.reserve(faces.size() * 4);
        for (const auto& [a, b, c] : faces) {
            const std::uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
            // Three corner triangles and the middle one, each listed in the parent's turning
            // direction so that the winding survives every level.
            finer.insert(finer.end(), {{a, ab, ca}, {b, bc, ab}, {c, ca, bc}, {ab, bc, ca}});
        }
        faces = std::move(finer);
    }
    Mesh mesh;
    mesh.positions.reserve(points.size());
    for (const Eigen::Vector3f& n : points) {
        mesh.positions.push_back(radius * n);
        mesh.normals.push_back(n);
        mesh.uvs.push_back(sphere_uv(n));
    }
    mesh.indices.reserve(faces.size() * 3);
    for (const auto& [a, b, c] : faces) mesh.indices.insert(mesh.indices.end(), {a, b, c});
    return mesh;
}

Mesh Mesh::capsule(float radius, float half_length, std::uint32_t longitudes, std::uint32_t latitudes) {
    // The latitudes are split evenly between the two caps, hence the even count.
    if (longitudes < 3 || latitudes < 2 || latitudes % 2 != 0) {
        throw vorrik_utils::Error(fmt::format(
            "a capsule needs at least 3 longitudes and an even number of at least 2 latitudes, got {} and {}",
            longitudes, latitudes));
    }
    const std::uint32_t half = latitudes / 2;
    const float cap_arc = 0.5f * kPi * radius;
    // The length of the outline from pole to pole. Dividing by it spaces v by distance along the
    // surface, so a texture is not stretched where cap meets cylinder: with radius 1 and half
    // length 1, the equators fall at about 0.31 and 0.69.
    const float length = 2.0f * cap_arc + 2.0f * half_length;
    Mesh mesh;
    // Rings from the top pole to the top equator, then from the bottom
    // equator to the bottom pole; the band between the equators is the
    // cylinder.
    for (std::uint32_t ring = 0; ring < 2 * (half + 1); ++ring) {
        const bool top = ring <= half;
        const std::uint32_t step = top ? ring : ring - (half + 1);
        // The equator angle occurs twice, once for each cap. With 4 latitudes, `half` is 2 and the
        // six rings stand at 0, 45, 90 and then 90, 135, 180 degrees.
        const float theta = 0.5f * kPi * (static_cast<float>(step) / static_cast<float>(half) + (top ? 0.0f : 1.0f));
        const float centre = top ? half_length : -half_length;
        const float arc = top ? radius * theta : cap_arc + 2.0f * half_length + radius * (theta - 0.5f * kPi);
        // One vertex more than there are longitudes, so the seam has both u = 0 and u = 1.
        for (std::uint32_t j = 0; j <= longitudes; ++j) {
            const float phi = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(longitudes);
            const Eigen::Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), -std::sin(theta) * std::sin(phi));
            mesh.positions.push_back(radius * n + Eigen::Vector3f(0, centre, 0));
            mesh.normals.push_back(n);
            mesh.uvs.emplace_back(static_cast<float>(j) / static_cast<float>(longitudes), arc / length);
        }
    }
    const std::uint32_t row = longitudes + 1;
    const std::uint32_t rings = 2 * (half + 1);
    // Band i joins ring i to ring i + 1, so band `half` is the one between the two equators.
    for (std::uint32_t i = 0; i + 1 < rings; ++i) {
        // A band of zero height (no cylinder) adds no triangles.
        if (i == half && half_length <= 0.0f) continue;
        for (std::uint32_t j = 0; j < longitudes; ++j) {
            const std::uint32_t a = i * row + j, b = (i + 1) * row + j, c = (i + 1) * row + j + 1, d = i * row + j + 1;
            // The pole rows would give triangles of zero area.
            if (i + 2 != rings) mesh.indices.insert(mesh.indices.end(), {a, b, c});
            if (i != 0) mesh.indices.insert(mesh.indices.end(), {a, c, d});
        }
    }
    return mesh;
}

Mesh Mesh::cylinder(float radius, float half_height, std::uint32_t resolution) {
    if (resolution < 3) throw vorrik_utils::Error(fmt::format("a cylinder needs at least 3 segments, got {}", resolution));
    Mesh mesh;
    // A unit vector in the XZ plane: the side's normal as it stands, and the rim's offset once
    // scaled.
    const auto ring_point = [&](std::uint32_t j) {
        const float phi = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(resolution);
        return Eigen::Vector3f(std::cos(phi), 0.0f, -std::sin(phi));
    };
    // Side: the top ring then the bottom ring, the seam vertex doubled for u.
    for (const float y : {half_height, -half_height}) {
        for (std::uint32_t j = 0; j <= resolution; ++j) {
            const Eigen::Vector3f n = ring_point(j);
            mesh.positions.push_back(radius * n + Eigen::Vector3f(0, y, 0));
            mesh.normals.push_back(n);
            mesh.uvs.emplace_back(static_cast<float>(j) / static_cast<float>(resolution), y > 0.0f ? 0.0f : 1.0f);
        }
    }
    const std::uint32_t row = resolution + 1;
    for (std::uint32_t j = 0; j < resolution; ++j) {
        // Two triangles per quad, between vertex j of the top ring and its counterpart `row`
        // places later in the bottom ring.
        mesh.indices.insert(mesh.indices.end(), {j, row + j, row + j + 1, j, row + j + 1, j + 1});
    }
    for (const float sign : {1.0f, -1.0f}) {
        // The caps get vertices of their own, since their normals point along Y while those of the
        // side point outwards at the same places.
        const auto centre = static_cast<std::uint32_t>(mesh.positions.size());
        mesh.positions.emplace_back(0.0f, sign * half_height, 0.0f);
        mesh.normals.push_back(sign * Eigen::Vector3f::UnitY());
        mesh.uvs.emplace_back(0.5f, 0.5f);
        for (std::uint32_t j = 0; j < resolution; ++j) {
            const Eigen::Vector3f p = ring_point(j);
            mesh.positions.push_back(radius * p + Eigen::Vector3f(0, sign * half_height, 0));
            mesh.normals.push_back(sign * Eigen::Vector3f::UnitY());
            // Maps the disc onto the circle inscribed in the unit square: the rim point at +X gets
            // (1, 0.5).
            mesh.uvs.emplace_back(0.5f + 0.5f * p.x(), 0.5f + 0.5f * p.z());
        }
        for (std::uint32_t j = 0; j < resolution; ++j) {
            // The remainder closes the fan: with 8 segments, j = 7 joins centre + 8 to centre + 1.
            // No doubled seam is needed, as these uvs do not wrap.
            const std::uint32_t a = centre + 1 + j, b = centre + 1 + (j + 1) % resolution;
            // The ring runs counter-clockwise seen from +Y.
            if (sign > 0.0f) {
                mesh.indices.insert(mesh.indices.end(), {centre, a, b});
            } else {
                mesh.indices.insert(mesh.indices.end(), {centre, b, a});
            }
        }
    }
    return mesh;
}

}  // namespace render_platform::render

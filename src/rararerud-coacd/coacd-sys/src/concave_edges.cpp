#include "concave_edges.hpp"

#include <map>

namespace coacd_sys {

namespace {

// A fold flatter than 15 degrees (cosine of its angle) is a facet of a
// curved surface, not a crease: the planes of such faces only shave slivers.
constexpr double kMaxFoldCosine = 0.966;

struct Side {
    std::size_t triangle;
    /// The corner opposite the edge.
    int opposite;
    /// Whether the triangle runs from the lower vertex id to the higher.
    bool forward;
};

}  // namespace

std::vector<ConcaveEdge> find_concave_edges(std::span<const Tri> triangles) {
    std::map<std::array<double, 3>, std::size_t> ids;
    const auto id = [&](const Vec3& v) { return ids.try_emplace({v.x(), v.y(), v.z()}, ids.size()).first->second; };
    std::map<std::pair<std::size_t, std::size_t>, std::vector<Side>> edges;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const std::array<std::size_t, 3> v{id(triangles[t][0]), id(triangles[t][1]), id(triangles[t][2])};
        for (int k = 0; k < 3; ++k) {
            const std::size_t from = v[k];
            const std::size_t to = v[(k + 1) % 3];
            if (from == to) continue;
            edges[{std::min(from, to), std::max(from, to)}].push_back({t, (k + 2) % 3, from < to});
        }
    }
    std::vector<ConcaveEdge> out;
    for (const auto& [key, sides] : edges) {
        if (sides.size() != 2 || sides[0].forward == sides[1].forward) continue;
        const Tri& first = triangles[sides[0].triangle];
        const Tri& second = triangles[sides[1].triangle];
        const Vec3 n0 = (first[1] - first[0]).cross(first[2] - first[0]);
        const Vec3 n1 = (second[1] - second[0]).cross(second[2] - second[0]);
        if (!(n0.norm() > 0.0) || !(n1.norm() > 0.0)) continue;
        const Plane face0{n0.normalized(), n0.normalized().dot(first[0])};
        const Plane face1{n1.normalized(), n1.normalized().dot(second[0])};
        // Inward: the second face rises above the first's plane; the fold's
        // angle is the one between the normals.
        if (!(face0.distance(second[sides[1].opposite]) > 0.0) || !(face0.normal.dot(face1.normal) < kMaxFoldCosine)) {
            continue;
        }
        const Vec3& a = first[(sides[0].opposite + 1) % 3];
        const Vec3& b = first[(sides[0].opposite + 2) % 3];
        out.push_back({a, b, {face0, face1}});
    }
    return out;
}

}  // namespace coacd_sys

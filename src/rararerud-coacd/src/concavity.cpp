/*
 * Measures how far the parts bulge out of their mesh by sampling points on the part surfaces and
 * keeping the greatest distance among those outside. concavity_reached builds a tree over the
 * usable mesh triangles, puts every sample through a distance query and an inside test, and scales
 * the result last.
 */
#include "rararerud_coacd/concavity.hpp"

#include <rararerud_sdf_cooking/bvh.hpp>
#include <rararerud_sdf_cooking/winding.hpp>

#include <algorithm>
#include <cmath>

namespace rararerud_coacd {

namespace {

namespace bvh = rararerud_sdf_cooking::bvh;

// Grid steps along each triangle edge: (kSteps + 1)(kSteps + 2) / 2 points.
constexpr int kSteps = 4;
// A point in the opening of a hole has a winding number of one half; one
// that rounding puts just below it is still inside.
constexpr double kOpeningSlack = 0.01;

std::vector<bvh::Triangle> mesh_triangles(const tarquen_scene_descriptor::assets::MeshData& mesh) {
    std::vector<bvh::Triangle> out;
    const auto add = [&](std::size_t a, std::size_t b, std::size_t c) {
        const bvh::Triangle t{{mesh.vertices[a], mesh.vertices[b], mesh.vertices[c]}};
        // Zero-area triangles are left out, as they have no direction to tell inside from outside.
        if ((t.vertices[1] - t.vertices[0]).cross(t.vertices[2] - t.vertices[0]).squaredNorm() > 0.0f) out.push_back(t);
    };
    if (mesh.triangles) {
        for (const auto& t : *mesh.triangles) add(t[0], t[1], t[2]);
    } else {
        // Without an index list, three consecutive vertices form a triangle; 7 vertices give two,
        // and the last one is ignored.
        for (std::size_t i = 0; i + 2 < mesh.vertices.size(); i += 3) add(i, i + 1, i + 2);
    }
    return out;
}

}  // namespace

double concavity_reached(const tarquen_scene_descriptor::assets::MeshData& mesh,
                         const std::vector<ConvexMeshPart>& parts, bool real_metric) {
    std::vector<bvh::Triangle> triangles = mesh_triangles(mesh);
    if (triangles.empty()) return 0.0;
    const bvh::SdfBuildBvh tree(std::move(triangles));
    const bvh::WindingNumbers winding(tree);
    const bool closed = bvh::closed_surface(tree.triangles);
    double worst = 0.0;
    for (const ConvexMeshPart& part : parts) {
        const auto vertex = [&](std::uint32_t i) {
            return Eigen::Vector3d(part.vertices[i][0], part.vertices[i][1], part.vertices[i][2]);
        };
        for (const auto& t : part.triangles) {
            const Eigen::Vector3d a = vertex(t[0]);
            const Eigen::Vector3d b = vertex(t[1]);
            const Eigen::Vector3d c = vertex(t[2]);
            for (int i = 0; i <= kSteps; ++i) {
                for (int j = 0; i + j <= kSteps; ++j) {
                    // The weights add up to kSteps, which keeps the point on the triangle: i = 1,
                    // j = 2 weighs a, b, c by 1/4, 1/4, 1/2.
                    const Eigen::Vector3f p = ((a * (kSteps - i - j) + b * i + c * j) / kSteps).cast<float>();
                    const float distance = bvh::signed_distance_to_mesh(p, tree);
                    // The sign of the distance decides only for a closed mesh; otherwise a winding
                    // number from 0.49 up counts as inside.
                    if (closed ? distance <= 0.0f : winding.at(p) >= 0.5 - kOpeningSlack) continue;
                    worst = std::max(worst, static_cast<double>(std::abs(distance)));
                }
            }
        }
    }
    const double diagonal = (tree.nodes[0].max - tree.nodes[0].min).cast<double>().norm();
    // A distance of 0.2 on a diagonal of 4 gives 0.05; a diagonal of zero or NaN leaves the
    // distance unscaled.
    return real_metric || !(diagonal > 0.0) ? worst : worst / diagonal;
}

}  // namespace rararerud_coacd

/*
 * Derives per-vertex tangents from positions, normals and UVs. Each triangle adds its UV
 * directions to its three corners, then each vertex's sum is made perpendicular to its normal and
 * given a handedness sign.
 */
#include <render_platform/render/mesh.hpp>

#include <algorithm>
#include <cmath>

namespace render_platform::render {
namespace {

float angle_between(const Eigen::Vector3f& a, const Eigen::Vector3f& b) {
    const float denom = a.norm() * b.norm();
    if (denom <= 0.0f) return 0.0f;
    // Rounding can push the cosine just past 1, where acos gives NaN.
    return std::acos(std::clamp(a.dot(b) / denom, -1.0f, 1.0f));
}

Eigen::Vector3f any_perpendicular(const Eigen::Vector3f& n) {
    // An axis nearly parallel to the normal would leave almost nothing after the projection, so a
    // normal along X uses Y.
    const Eigen::Vector3f axis = std::abs(n.x()) < 0.9f ? Eigen::Vector3f::UnitX() : Eigen::Vector3f::UnitY();
    return (axis - n * n.dot(axis)).normalized();
}

}  // namespace

void generate_tangents(Mesh& mesh) {
    mesh.validate();
    const std::size_t n = mesh.positions.size();
    std::vector<Eigen::Vector3f> t_sum(n, Eigen::Vector3f::Zero());
    std::vector<Eigen::Vector3f> b_sum(n, Eigen::Vector3f::Zero());
    for (std::size_t f = 0; f < mesh.indices.size(); f += 3) {
        const std::uint32_t idx[3] = {mesh.indices[f], mesh.indices[f + 1], mesh.indices[f + 2]};
        const Eigen::Vector3f e1 = mesh.positions[idx[1]] - mesh.positions[idx[0]];
        const Eigen::Vector3f e2 = mesh.positions[idx[2]] - mesh.positions[idx[0]];
        const Eigen::Vector2f d1 = mesh.uvs[idx[1]] - mesh.uvs[idx[0]];
        const Eigen::Vector2f d2 = mesh.uvs[idx[2]] - mesh.uvs[idx[0]];
        const float det = d1.x() * d2.y() - d2.x() * d1.y();
        // UVs that collapse to a line or point define no direction.
        if (std::abs(det) < 1e-12f) continue;
        const Eigen::Vector3f t = (e1 * d2.y() - e2 * d1.y()) / det;
        const Eigen::Vector3f b = (e2 * d1.x() - e1 * d2.x()) / det;
        if (t.squaredNorm() == 0.0f || b.squaredNorm() == 0.0f || !t.allFinite() || !b.allFinite()) continue;
        const Eigen::Vector3f tn = t.normalized(), bn = b.normalized();
        for (int k = 0; k < 3; ++k) {
            const Eigen::Vector3f& p = mesh.positions[idx[k]];
            // Weighting by the corner's angle keeps a flat face's share the same however it is
            // split into triangles.
            const float weight = angle_between(mesh.positions[idx[(k + 1) % 3]] - p, mesh.positions[idx[(k + 2) % 3]] - p);
            t_sum[idx[k]] += weight * tn;
            b_sum[idx[k]] += weight * bn;
        }
    }
    std::vector<Eigen::Vector4f> tangents(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Eigen::Vector3f normal = mesh.normals[i].normalized();
        Eigen::Vector3f t = t_sum[i] - normal * normal.dot(t_sum[i]);
        // Reached when no triangle contributed, or when the contributions cancel.
        if (t.norm() < 1e-6f) t = any_perpendicular(normal);
        t.normalize();
        // The sign rebuilds the bitangent as w * cross(normal, t); mirrored UVs give -1.
        const float w = normal.cross(t).dot(b_sum[i]) < 0.0f ? -1.0f : 1.0f;
        tangents[i] << t, w;
    }
    mesh.tangents = std::move(tangents);
}

}  // namespace render_platform::render

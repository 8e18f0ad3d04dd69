/*
 * Holds the geometry of picking: a bounding sphere for cheap rejection and an exact ray test over
 * the triangles of an indexed mesh. Both work in the mesh's own frame, so one sphere serves every
 * placement of the mesh.
 */
#include <render_toolkit/picking/picking.hpp>

#include <Eigen/Geometry>

#include <cmath>
#include <limits>

namespace render_toolkit::picking {

// Centres the sphere on the bounding box, which encloses all points but need not be the smallest
// fit. Points (0,0,0), (4,0,0) and (0,2,0) give centre (2,1,0) and radius about 2.24.
Eigen::Vector4f bounding_sphere(std::span<const Eigen::Vector3f> positions) {
    if (positions.empty()) return Eigen::Vector4f::Zero();
    Eigen::Vector3f low = positions.front();
    Eigen::Vector3f high = positions.front();
    for (const Eigen::Vector3f& p : positions) {
        low = low.cwiseMin(p);
        high = high.cwiseMax(p);
    }
    const Eigen::Vector3f centre = 0.5f * (low + high);
    float radius = 0.0f;
    for (const Eigen::Vector3f& p : positions) radius = std::max(radius, (p - centre).norm());
    return Eigen::Vector4f(centre.x(), centre.y(), centre.z(), radius);
}

std::optional<float> ray_mesh_distance(const Eigen::Vector3f& origin, const Eigen::Vector3f& direction,
                                       const Eigen::Matrix4f& world_from_mesh, std::span<const Eigen::Vector3f> positions,
                                       std::span<const std::uint32_t> indices, const Eigen::Vector4f& sphere) {
    // In the mesh's own frame the ray keeps its parameter: t is still the world distance.
    const Eigen::Matrix4f mesh_from_world = world_from_mesh.inverse();
    const Eigen::Vector3f o = (mesh_from_world * origin.homogeneous()).head<3>();
    // Must not be normalised: under a scale of 2, an origin 10 away becomes 5 away and the
    // direction has length 0.5, so t is still 10.
    const Eigen::Vector3f d = mesh_from_world.topLeftCorner<3, 3>() * direction;
    // Reject by the bounding sphere: |o + t d - c|^2 <= r^2 for some t >= 0.
    const Eigen::Vector3f oc = o - sphere.head<3>();
    const float a = d.squaredNorm();
    const float b = oc.dot(d);
    const float c = oc.squaredNorm() - sphere.w() * sphere.w();
    // An origin inside the sphere (c <= 0) always goes on to the triangles. Outside, a ray
    // pointing away or passing too far off is dropped: for radius 1, oc = (2,0,5) and d =
    // (0,0,-1), b * b = 25 is below a * c = 28.
    if (c > 0.0f && (b > 0.0f || b * b < a * c)) return std::nullopt;

    float nearest = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const Eigen::Vector3f& p0 = positions[indices[i]];
        const Eigen::Vector3f e1 = positions[indices[i + 1]] - p0;
        const Eigen::Vector3f e2 = positions[indices[i + 2]] - p0;
        const Eigen::Vector3f h = d.cross(e2);
        // The sign is not tested, so triangles are hit from both sides.
        const float det = e1.dot(h);
        if (std::abs(det) < 1e-12f) continue;  // parallel to the triangle
        const float inv = 1.0f / det;
        const Eigen::Vector3f s = o - p0;
        const float u = inv * s.dot(h);
        if (u < 0.0f || u > 1.0f) continue;
        const Eigen::Vector3f q = s.cross(e1);
        const float v = inv * d.dot(q);
        if (v < 0.0f || u + v > 1.0f) continue;
        const float t = inv * e2.dot(q);
        if (t > 0.0f && t < nearest) nearest = t;
    }
    if (!std::isfinite(nearest)) return std::nullopt;
    return nearest;
}

}  // namespace render_toolkit::picking

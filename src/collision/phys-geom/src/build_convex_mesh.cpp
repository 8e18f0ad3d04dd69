/*
 * Turns a point cloud into a triangle mesh with the state of its hull. The public overloads differ
 * only in how they bring their points to double precision; all then share one path: drop
 * near-duplicates, shift, build the hull, fan its faces into triangles.
 */
#include "phys_geom/convex_hull/build_convex_mesh.hpp"

#include "phys_geom/convex_hull/hull_points.hpp"

namespace phys_geom::convex_hull {

namespace {

ConvexMeshResult build_from_wide(std::vector<Eigen::Vector3d> wide, bool recenter) {
    const ConvexHullParams params = mesh_hull_params(recenter);
    const std::vector<Eigen::Vector3d> kept = dedup_close_points(std::move(wide));
    const ShiftedPoints shifted = shift_points_f64(kept, params);
    ConvexHull hull = new_impl(shifted.points, params.quick_hull);
    hull.shift = shifted.shift;
    // With recentring on, the vertices stay relative to the shift: a cloud spanning 10 to 12
    // yields coordinates of -1 and 1.
    return {hull.to_convex_mesh(), hull.state};
}

std::vector<Eigen::Vector3d> widen(std::span<const Eigen::Vector3f> points) {
    std::vector<Eigen::Vector3d> wide;
    wide.reserve(points.size());
    for (const Eigen::Vector3f& point : points) wide.push_back(point.cast<double>());
    return wide;
}

}  // namespace

ConvexMeshResult build_convex_mesh(std::span<const Eigen::Vector3f> points, const Eigen::Vector3f& scale,
                                   bool recenter) {
    std::vector<Eigen::Vector3d> wide;
    wide.reserve(points.size());
    // The product is rounded in float before widening, so the result equals that of a cloud scaled
    // in float beforehand.
    for (const Eigen::Vector3f& point : points) wide.push_back(point.cwiseProduct(scale).cast<double>());
    return build_from_wide(std::move(wide), recenter);
}

ConvexMeshResult build_convex_mesh(std::span<const Eigen::Vector3f> points, bool recenter) {
    return build_from_wide(widen(points), recenter);
}

ConvexMeshResult build_convex_mesh(std::vector<Eigen::Vector3f>&& points, bool recenter) {
    std::vector<Eigen::Vector3f> owned = std::move(points);
    return build_from_wide(widen(owned), recenter);
}

}  // namespace phys_geom::convex_hull

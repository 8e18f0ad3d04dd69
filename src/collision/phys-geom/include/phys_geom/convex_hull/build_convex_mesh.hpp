#pragma once

#include "phys_geom/convex_hull/convex_hull.hpp"

#include <Eigen/Dense>

#include <span>
#include <vector>

namespace phys_geom::convex_hull {

struct ConvexMeshResult {
    ConvexMesh mesh;
    ConvexHullConstructState state;
};

// The convex triangle mesh of a point cloud. A state other than `Success`
// marks a substitute or incomplete hull; throws `ConvexHullConstructError`
// when no hull can be built.

/// Each point multiplied by `scale` (in single precision) first.
ConvexMeshResult build_convex_mesh(std::span<const Eigen::Vector3f> points, const Eigen::Vector3f& scale,
                                   bool recenter);
ConvexMeshResult build_convex_mesh(std::span<const Eigen::Vector3f> points, bool recenter);
ConvexMeshResult build_convex_mesh(std::vector<Eigen::Vector3f>&& points, bool recenter);

}  // namespace phys_geom::convex_hull

#pragma once

#include "phys_geom/convex_hull/convex_hull.hpp"

#include <Eigen/Dense>

#include <optional>
#include <span>
#include <vector>

namespace phys_geom::convex_hull {

/// The settings of one hull build: the quickhull's, and whether to move the
/// cloud's box centre to the origin first.
struct ConvexHullParams {
    QuickHullParams quick_hull;
    bool recenter = false;
};

/// The settings every mesh hull is built with.
ConvexHullParams mesh_hull_params(bool recenter);

/// Keeps the first point of every occupied cell of a grid with cells of
/// 1e-7 times the cloud's box diagonal, in input order.
std::vector<Eigen::Vector3d> dedup_close_points(std::vector<Eigen::Vector3d> points);

struct ShiftedPoints {
    std::vector<Eigen::Vector3d> points;
    /// The single-precision centre subtracted from every point, when re-centred.
    std::optional<Eigen::Vector3f> shift;
};

ShiftedPoints shift_points_f64(std::span<const Eigen::Vector3d> points, const ConvexHullParams& params);

}  // namespace phys_geom::convex_hull

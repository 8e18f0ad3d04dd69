#pragma once

#include "qchull/algo/quick_hull/final_faces.hpp"

#include <Eigen/Dense>

#include <span>
#include <vector>

namespace qchull::algo::quick_hull::detail {

/// The eight corners of the points' bounding box, thin axes widened so that
/// the box has volume (corner i takes max x for bit 0, max y for bit 1, max z
/// for bit 2). No points give a small cube around the origin.
std::vector<Eigen::Vector3d> box_substitute(std::span<const Eigen::Vector3d> points);

/// Each vertex of a face-limited hull moved to where three of its face planes
/// meet, every plane pushed out to the farthest input point above it. Fills
/// the faces' `max_outside_distance`.
std::vector<Eigen::Vector3d> pushed_out_vertices(ConvexFinalFaces& hull, std::span<const Eigen::Vector3d> points);

}  // namespace qchull::algo::quick_hull::detail

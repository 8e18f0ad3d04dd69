#pragma once

#include "qchull/algo/quick_hull/final_faces.hpp"

#include <Eigen/Dense>

#include <cstdint>
#include <span>

namespace qchull::algo::quick_hull::detail {

/// Rounding can make the visible region pinch so that its border is not one
/// closed loop. Keeps one chain of the horizon (the first that faces the eye,
/// else the longest), marks the faces across the other entries as visible, and
/// rewrites `horizon` as that chain in link order.
void repair_horizon(ConvexFinalFaces& hull, std::uint64_t eye, std::span<const Eigen::Vector3d> points,
                    HorizonList& horizon);

}  // namespace qchull::algo::quick_hull::detail

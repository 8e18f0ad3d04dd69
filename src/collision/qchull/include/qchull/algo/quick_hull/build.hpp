#pragma once

#include "qchull/algo/quick_hull/final_faces.hpp"
#include "qchull/algo/quick_hull/params.hpp"

#include <Eigen/Dense>

#include <span>
#include <variant>

namespace qchull::algo::quick_hull {

/// Every point has been processed.
struct Complete {
    ConvexFinalFaces faces;
};

/// The face limit stopped the build; the faces as they stood before the
/// stopped expansion.
struct LimitReached {
    ConvexFinalFaces faces;
};

/// No initial tetrahedron could be built.
struct Rejected {
    ConvexHullConstructState state;
};

/// The topology broke during an expansion.
struct Failed {};

using FaceBuildOutcome = std::variant<Complete, LimitReached, Rejected, Failed>;

/// Incremental quickhull over `points`.
FaceBuildOutcome build_convex_face(std::span<const Eigen::Vector3d> points, const QuickHullParams& params);

}  // namespace qchull::algo::quick_hull

#pragma once

#include "qchull/algo/quick_hull/build.hpp"
#include "qchull/algo/quick_hull/params.hpp"

#include <Eigen/Dense>

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace qchull::algo::quick_hull {

/// A finished hull as flat lists.
struct ConvexHull {
    /// Translation of the points; left absent by `build_convex_hull`.
    std::optional<Eigen::Vector3d> shift;
    /// The input points that some face uses, in input order.
    std::vector<Eigen::Vector3d> points;
    /// Per face, where its run starts in `face_indices`.
    std::vector<std::uint32_t> face_offsets;
    /// The runs of all faces, each counter-clockwise seen from outside.
    std::vector<std::uint32_t> face_indices;
    /// Outward unit normal per face.
    std::vector<Eigen::Vector3d> normals;
    /// Per face, its normal's dot product with the first vertex of its run.
    std::vector<double> plane_offsets;
    Eigen::Vector3d center_of_mass = Eigen::Vector3d::Zero();
    double volume = 0.0;
    /// Sum of the faces' double areas: twice the surface area.
    double area = 0.0;
    ConvexHullConstructState state = ConvexHullConstructState::Success;
};

namespace rebuild {

/// A complete build, reported as `Success`.
struct Unchanged {
    ConvexFinalFaces faces;
};

/// Faces built on substitute points, reported with the state of the build
/// they replace.
struct Rebuilt {
    std::vector<Eigen::Vector3d> points;
    ConvexFinalFaces faces;
    ConvexHullConstructState state;
};

/// A face-limited build kept as it stopped.
struct Kept {
    ConvexFinalFaces faces;
};

struct Failed {};

}  // namespace rebuild

using RebuildResult = std::variant<rebuild::Unchanged, rebuild::Rebuilt, rebuild::Kept, rebuild::Failed>;

/// Replaces a rejected build by a small box around the points, and a
/// face-limited one (when the params ask for it) by the hull of its vertices
/// pushed out to the farthest points. `outcome` must not be `Failed`.
RebuildResult validate_and_rebuild_if_needed(FaceBuildOutcome outcome, std::span<const Eigen::Vector3d> points,
                                             const QuickHullParams& params);

/// The quickhull entry: build, substitute where needed, flatten. Nothing when
/// no hull could be built.
std::optional<ConvexHull> build_convex_hull(std::span<const Eigen::Vector3d> points, const QuickHullParams& params);

}  // namespace qchull::algo::quick_hull

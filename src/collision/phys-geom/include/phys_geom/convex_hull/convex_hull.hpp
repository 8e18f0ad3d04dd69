#pragma once

#include <qchull/algo/quick_hull/params.hpp>
#include <vorrik_utils/error.hpp>

#include <Eigen/Dense>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace phys_geom::convex_hull {

using qchull::algo::quick_hull::ConvexHullConstructState;
using qchull::algo::quick_hull::QuickHullParams;

/// The quickhull produced no hull at all.
class ConvexHullConstructError : public vorrik_utils::Error {
public:
    enum class Kind { Degenerate };

    explicit ConvexHullConstructError(Kind kind) : vorrik_utils::Error("Degenerate"), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

/// A triangle mesh, every triangle counter-clockwise seen from outside.
struct ConvexMesh {
    std::vector<Eigen::Vector3f> vertices;
    std::vector<std::uint32_t> indices;
};

struct ConvexHullFace {
    /// Mean of the face's vertices.
    Eigen::Vector3f center = Eigen::Vector3f::Zero();
    /// Outward unit normal.
    Eigen::Vector3f normal = Eigen::Vector3f::Zero();
    /// normal . x = offset on the face plane.
    float offset = 0.0f;
};

/// A convex hull in single precision with polygon faces.
struct ConvexHull {
    std::vector<Eigen::Vector3f> points;
    std::vector<ConvexHullFace> faces;
    /// Per face, where its run starts in `face_indices`.
    std::vector<std::uint32_t> face_offsets;
    /// The runs of all faces, each counter-clockwise seen from outside.
    std::vector<std::uint32_t> face_indices;
    /// Subtracted from the input points before the build.
    std::optional<Eigen::Vector3f> shift;
    Eigen::Vector3f center_of_mass = Eigen::Vector3f::Zero();
    float volume = 0.0f;
    /// Twice the surface area.
    float area = 0.0f;
    ConvexHullConstructState state = ConvexHullConstructState::Success;

    /// Fan-triangulates every face from its first vertex.
    ConvexMesh to_convex_mesh() const;
};

/// Runs the quickhull and rounds its result to single precision; throws
/// `ConvexHullConstructError` when no hull comes out.
ConvexHull new_impl(std::span<const Eigen::Vector3d> points, const QuickHullParams& params);

}  // namespace phys_geom::convex_hull

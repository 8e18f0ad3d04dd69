#pragma once

#include "qchull/keys.hpp"
#include "vorrik_utils/small_vector.hpp"

#include <vorrik_utils/slab.hpp>

#include <Eigen/Dense>

#include <cstdint>
#include <optional>
#include <span>

namespace qchull::algo::face {

/// One directed edge of one face loop.
struct HalfEdge {
    std::optional<keys::HalfEdgeKey> twin;
    std::optional<keys::FaceKey> owner_face;
    std::optional<keys::HalfEdgeKey> prev;
    std::optional<keys::HalfEdgeKey> next;
    std::uint64_t tail = 0;
    std::uint64_t head = 0;
    /// Set while the horizon search has crossed this edge.
    bool visited = false;

    // Reading an absent link means the topology is broken.
    keys::HalfEdgeKey twin_key() const;
    keys::FaceKey owner_key() const;
    keys::HalfEdgeKey prev_key() const;
    keys::HalfEdgeKey next_key() const;
};

using HalfEdgeSlab = vorrik_utils::Slab<keys::HalfEdgeKey, HalfEdge>;

enum class FaceMark : std::uint8_t { Active = 0, NonConvex = 1, Deleted = 2 };

/// One convex polygon of the hull. Its loop runs clockwise seen from the side
/// the normal points to.
struct Face {
    keys::HalfEdgeKey edge;
    Eigen::Vector3d normal = Eigen::Vector3d::Zero();
    /// Mean of the loop's vertices.
    Eigen::Vector3d center = Eigen::Vector3d::Zero();
    /// Norm of the summed fan cross products (twice the area); 0 when degenerate.
    double double_area = 0.0;
    /// Points assigned to this face that lie above it.
    vorrik_utils::SmallVector<std::uint64_t, 16> outside_points;
    /// Farthest input point above the face; filled only by the face-limit rebuild.
    double max_outside_distance = 0.0;
    std::uint32_t vertex_count = 0;
    FaceMark mark = FaceMark::Active;
    /// Set when the horizon search has entered the face.
    bool visited = false;

    /// Recomputes normal, double area, centre and vertex count from the loop;
    /// leaves a deleted face alone.
    void update_normal_and_center(const HalfEdgeSlab& half_edges, std::span<const Eigen::Vector3d> points);

    /// Height of `point` above the face's plane through its centre.
    double height(const Eigen::Vector3d& point) const { return (point - center).dot(normal); }
};

using FaceSlab = vorrik_utils::Slab<keys::FaceKey, Face>;

}  // namespace qchull::algo::face

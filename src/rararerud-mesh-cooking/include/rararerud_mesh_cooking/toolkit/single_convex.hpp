#pragma once

// The collider of a mesh as one convex hull of its scaled vertices; meshes
// too large, too thin or that quickhull rejects get the hull of their
// bounding box, padded to 0.001 on thin axes.

#include "rararerud_mesh_cooking/convex.hpp"
#include "rararerud_mesh_cooking/toolkit/canonical_mesh.hpp"

#include <phys_geom/convex_hull/build_convex_mesh.hpp>

#include <variant>

namespace rararerud_mesh_cooking::toolkit {

inline constexpr std::size_t kSingleConvexVertexLimit = 1000000;
inline constexpr float kMinHullExtent = 0.001f;
inline constexpr float kAabbHalfPadding = 0.0005f;

struct Hull {
    convex::ConvexHullData data;
};
struct AabbFallback {
    convex::ConvexHullData data;
};
struct Failed {
    std::string message;
};
using SingleConvexResult = std::variant<Hull, AabbFallback, Failed>;

SingleConvexResult build_single_convex_hull(const CanonicalMesh& mesh, const std::optional<Eigen::Vector3f>& scale);

/// The padded box's hull, or the failure text.
std::variant<convex::ConvexHullData, std::string> build_aabb_convex_hull_data(
    const CanonicalMesh& mesh, const std::optional<Eigen::Vector3f>& scale);

std::variant<convex::ConvexHullData, std::string> convex_mesh_to_hull_data(phys_geom::convex_hull::ConvexMesh mesh);

/// Quickhull without recentring, or "convex hull construction failed: {:?}".
std::variant<phys_geom::convex_hull::ConvexMeshResult, std::string> build_convex_mesh(
    std::span<const Eigen::Vector3f> points);

}  // namespace rararerud_mesh_cooking::toolkit

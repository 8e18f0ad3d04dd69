#pragma once

// Collider cooking by convex decomposition: a cleaned mesh becomes one
// validated hull per convex part, or nothing (after one warning naming the
// mesh) so that the caller falls back to the single convex hull.

#include "rararerud_mesh_cooking/convex.hpp"
#include "rararerud_mesh_cooking/toolkit/canonical_mesh.hpp"

#include <rararerud_coacd/inner.hpp>
#include <tarquen_scene_descriptor/coacd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rararerud_mesh_cooking::toolkit {

inline constexpr std::string_view kCoacdLogTarget = "rararerud_mesh_cooking::toolkit::coacd";
/// From this vertex count on, a notice says the decomposition may be slow.
inline constexpr std::size_t kSlowDecompositionVertices = 100000;

struct DecomposedHulls {
    std::vector<convex::ConvexHullData> hulls;
    /// How far the parts stray from the mesh, in the threshold's units.
    double concavity = 0.0;
    /// False when the parts stopped above the threshold (at the part cap or
    /// with no cut left); a warning then names the mesh.
    bool threshold_met = true;
};

/// The convex parts of the scaled mesh, at most `hull_budget` of them; none
/// (after one warning) when the decomposition declines, so that the caller
/// cooks the single hull instead.
std::optional<DecomposedHulls> cook_convex_decomposition(
    std::size_t canonical_id, const CanonicalMesh& mesh, const std::optional<Eigen::Vector3f>& scale,
    const std::string& source_name, const tarquen_scene_descriptor::coacd::CoACDConfig& config, std::size_t hull_budget);

/// The hull of one part, or the text of its `ConvexHullDataError`.
std::variant<convex::ConvexHullData, std::string> coacd_part_to_hull_data(const rararerud_coacd::ConvexMeshPart& part);

}  // namespace rararerud_mesh_cooking::toolkit

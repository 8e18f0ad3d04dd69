#pragma once

// Collider cooking by convex decomposition: a cleaned mesh becomes one
// validated hull per convex part, or nothing (after one warning naming the
// mesh) so that the caller falls back to the single convex hull.

#include "rararerud_coacd/config.hpp"
#include "rararerud_coacd/inner.hpp"

#include <rararerud_mesh_cooking/convex.hpp>
#include <rararerud_mesh_cooking/toolkit/canonical_mesh.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rararerud_coacd {

inline constexpr std::string_view kCookLogTarget = "rararerud_mesh_cooking::toolkit::coacd";
/// From this vertex count on, a notice says the decomposition may be slow.
inline constexpr std::size_t kSlowDecompositionVertices = 100000;

std::optional<std::vector<rararerud_mesh_cooking::convex::ConvexHullData>> cook_convex_decomposition(
    std::size_t canonical_index, const rararerud_mesh_cooking::toolkit::CanonicalMesh& mesh,
    const std::optional<Eigen::Vector3f>& scale, std::string_view source_name, const CoACDConfig& config,
    std::size_t max_hulls);

/// The hull of one part, or the text of its `ConvexHullDataError`.
std::variant<rararerud_mesh_cooking::convex::ConvexHullData, std::string> coacd_part_to_hull_data(
    const ConvexMeshPart& part);

}  // namespace rararerud_coacd

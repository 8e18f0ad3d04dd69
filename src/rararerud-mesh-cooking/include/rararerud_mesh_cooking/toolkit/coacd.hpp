#pragma once

#include "rararerud_mesh_cooking/convex.hpp"
#include "rararerud_mesh_cooking/toolkit/canonical_mesh.hpp"

#include <tarquen_scene_descriptor/coacd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace rararerud_mesh_cooking::toolkit {

/// The convex parts of the scaled mesh, at most `hull_budget` of them; none
/// (after one warning) when the decomposition declines, so that the caller
/// cooks the single hull instead.
std::optional<std::vector<convex::ConvexHullData>> cook_convex_decomposition(
    std::size_t canonical_id, const CanonicalMesh& mesh, const std::optional<Eigen::Vector3f>& scale,
    const std::string& source_name, const tarquen_scene_descriptor::coacd::CoACDConfig& config, std::size_t hull_budget);

}  // namespace rararerud_mesh_cooking::toolkit

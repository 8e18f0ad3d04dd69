#pragma once

#include "rararerud_coacd/inner.hpp"

#include <string>
#include <variant>

namespace rararerud_coacd::bake {

/// The bake's fixed settings around the caller's threshold and part limit.
CoACDConfig bake_config(double threshold, std::int32_t max_convex_hull);

/// The parts, or "CoACD decomposition failed: {}" / "CoACD produced no
/// convex parts".
std::variant<DecomposeResult, std::string> decompose_mesh_data(const tarquen_scene_descriptor::assets::MeshData& mesh,
                                                                const CoACDConfig& config);

}  // namespace rararerud_coacd::bake

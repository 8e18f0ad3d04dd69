#pragma once

// Lighter render meshes: about 15 % of the triangles, reordered for the
// vertex cache, overdraw and vertex fetch.

#include <tarquen_scene_descriptor/assets/mesh_data.hpp>

namespace rararerud_mesh_cooking::toolkit {

inline constexpr float kSimplifyTargetRatio = 0.15f;
inline constexpr float kSimplifyTargetError = 0.001f;
inline constexpr float kOverdrawThreshold = 1.0f;

/// Named "simplified:{name}". The mesh must have triangles.
tarquen_scene_descriptor::assets::MeshData simplify(const tarquen_scene_descriptor::assets::MeshData& mesh);

}  // namespace rararerud_mesh_cooking::toolkit

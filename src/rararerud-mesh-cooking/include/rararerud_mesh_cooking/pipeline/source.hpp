#pragma once

// The cleaned sub-meshes of a scene and which mesh source owns which.

#include "rararerud_mesh_cooking/toolkit/canonical_mesh.hpp"

#include <tarquen_scene_descriptor/assets/mesh_asset.hpp>

#include <map>
#include <span>
#include <string>
#include <vector>

namespace rararerud_mesh_cooking::pipeline::source {

namespace assets = tarquen_scene_descriptor::assets;

struct MeshSourceInfo {
    /// Indices into `CanonicalMeshSet::meshes`, first registration first.
    std::vector<std::size_t> canonical_ids;
    assets::MeshTransform transform;
};

struct CanonicalMeshSet {
    std::vector<toolkit::CanonicalMesh> meshes;
    // Found by name views without a copy of the name.
    std::map<std::string, MeshSourceInfo, std::less<>> sources;

    /// `initial` widened by the bounds of the meshes at `canonical_ids`, each
    /// taken through the transform first.
    phys_geom::aabb3::Aabb3 source_bounds(std::span<const std::size_t> canonical_ids,
                                          const std::optional<Eigen::Vector3f>& translation,
                                          const std::optional<Eigen::Quaternionf>& rotation,
                                          const std::optional<Eigen::Vector3f>& scale,
                                          phys_geom::aabb3::Aabb3 initial) const;
};

}  // namespace rararerud_mesh_cooking::pipeline::source

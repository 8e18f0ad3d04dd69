#pragma once

// The compile's entry into mesh cooking: the loaded mesh sources are
// selected, cleaned and registered, then cooked into collision artifacts.

#include "rararerud_hl/asset.hpp"
#include "rararerud_hl/compile/progress.hpp"
#include "rararerud_hl/error.hpp"

#include <rararerud_mesh_cooking/pipeline/artifact.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <map>
#include <optional>
#include <string>

namespace rararerud_hl::tsd2model {

/// The log target of the compiler's messages.
inline constexpr std::string_view kLogTarget = "rararerud_hl::tsd2model";

/// Per registered in-file mesh (by the display text of its path), the key of
/// its material in the mesh set, or none.
struct MeshModelMetadata {
    std::map<std::string, std::optional<std::string>> materials;
};

struct CookedMeshAssets {
    asset::MeshModelSet meshes;
    rararerud_mesh_cooking::pipeline::artifact::PreparedCollisionArtifacts artifacts;
    vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField> hfields;
    MeshModelMetadata metadata;
};

/// Registers every requested in-file mesh of every loaded source (an in-file
/// mesh that cannot be cleaned or registered is skipped with a warning) and
/// cooks the scene's mesh geometries, forwarding convex-decomposition
/// progress as "coacd" events. Throws `CompileError`: `MeshNotFound` for a
/// source without loaded meshes, `InvalidInput` for requested in-file meshes
/// the file lacks, `MeshCooking` when cooking fails.
CookedMeshAssets cook_mesh_assets(asset::AssetLoadOutput loaded, const tarquen_scene_descriptor::World& world,
                                  const compile::progress::ProgressReporter& progress);

}  // namespace rararerud_hl::tsd2model

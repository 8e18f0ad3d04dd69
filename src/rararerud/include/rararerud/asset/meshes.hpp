#pragma once

// Mesh assets of a scene turned into the compiler's loaded mesh sources; a
// file that several assets use is decoded once.

#include "rararerud/asset/bufs.hpp"

#include <rararerud_hl/asset.hpp>
#include <vorrik_log/progress.hpp>
#include <tarquen_scene_descriptor/assets/mesh_asset.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace rararerud::asset {

struct LoadedMeshes {
    std::vector<rararerud_hl::asset::LoadedMeshSource> sources;
    std::vector<std::pair<tarquen_scene_descriptor::assets::AssetPath,
                          std::vector<rararerud_hl::asset::InFileMeshMaterial>>>
        in_file_meshes;
};

struct TsdMeshesLoader {
    std::filesystem::path base_dir;
    std::map<std::string, tarquen_scene_descriptor::assets::MeshAsset> meshes;
    /// The clock of the reading's and decoding's progress lines; tests hand
    /// in their own.
    vorrik_log::ProgressLog::Now now = &vorrik_log::ProgressLog::Clock::now;

    /// Reads every mesh file from disk, with progress lines once it has taken
    /// two seconds, then `load_from_buf`. Throws `LoadError`.
    LoadedMeshes load_meshes() &&;
    /// Decodes every mesh asset, taking file contents out of `bufs`, with
    /// progress lines once it has taken two seconds. Throws `LoadError`, or
    /// `Interrupted` between meshes once the load was asked to stop.
    LoadedMeshes load_from_buf(BufMap& bufs) &&;
};

}  // namespace rararerud::asset

#pragma once

// The asset loaders handed to the compile: one reads the files a scene names
// from disk, the other serves them from bytes read beforehand.

#include "rararerud/asset/bufs.hpp"

#include <rararerud_hl/asset.hpp>
#include <tarquen_scene_descriptor/assets/asset_specs.hpp>

#include <filesystem>

namespace rararerud::asset {

/// Reads assets from the local file system relative to `base_dir`.
struct Loader {
    std::filesystem::path base_dir;

    /// Meshes first, then height fields (numbered in name order). Throws `LoadError`.
    rararerud_hl::asset::AssetLoadOutput load_asset(tarquen_scene_descriptor::assets::AssetSpecs specs) &&;
};

/// The same as `Loader::load_asset` with file contents taken out of `bufs`.
rararerud_hl::asset::AssetLoadOutput load_asset_from_buf(tarquen_scene_descriptor::assets::AssetSpecs specs, BufMap bufs,
                                                         std::filesystem::path base_dir);

}  // namespace rararerud::asset

#pragma once

// Keeping the relative file paths of one scene's assets pointing at the
// same files once the scene is placed into a scene that lives elsewhere.
// Paths are rewritten as text; no file is opened or created.

#include "tarquen_scene_descriptor/assets/asset_specs.hpp"
#include "vorrik_utils/path.hpp"

#include <filesystem>
#include <optional>

namespace tarquen_scene_descriptor::tools::asset_paths {

/// The directory that the asset paths of a scene read from
/// `other_source` become relative to when it is placed into a scene read
/// from `target_source` (none: the other scene's own directory). Throws
/// `WorldToolError` "Path has no parent: {}" for a source path without a
/// directory, or with the text of a failure to make a path absolute.
std::filesystem::path rebase_directory(const std::filesystem::path& other_source,
                                       const std::optional<std::filesystem::path>& target_source);

/// `base` joined with `path`, normalised; an absolute `path` stays itself,
/// normalised.
std::filesystem::path rebase(const std::filesystem::path& base, const std::filesystem::path& path);

/// Rebases every file path of the catalog: mesh, texture, height-field
/// and Gaussian-cloud files.
void rebase_all(assets::AssetSpecs& assets, const std::filesystem::path& base);

}  // namespace tarquen_scene_descriptor::tools::asset_paths

#pragma once

// After a parse: the file names of asset elements turned into paths that
// exist, relative to the model's directory unless written absolute.

#include "mjcf/model/mujoco.hpp"

#include <common_compiler/file_source.hpp>

#include <filesystem>
#include <optional>
#include <string_view>

namespace mjcf::post_parse {

/// Per section in document order: meshes, textures and height fields with a
/// file, then every Gaussian cloud and every model; each stored as soon as
/// it is found. Throws the first failure; files resolved before it keep
/// their new paths.
void resolve_asset_paths(Mujoco& model, const std::filesystem::path& model_dir,
                         const common_compiler::AsyncLoad2Buf& source);

/// The kind's directory joined with the file when that exists under the
/// model directory; else the file next to the file named by `info`,
/// relative to the model directory. Throws `ParseError::InvalidPath` when
/// neither exists, `ParseError::Io` when the path cannot be related.
std::filesystem::path resolve_file_path(const std::optional<std::filesystem::path>& directory,
                                        const common_compiler::AsyncLoad2Buf& source, std::string_view file,
                                        std::string_view info, const std::filesystem::path& model_dir);

}  // namespace mjcf::post_parse

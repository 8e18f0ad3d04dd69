#pragma once

// The URDF road: a robot file's bytes in, a scene-descriptor world out, its
// package URIs resolved.

#include <common_compiler/error.hpp>
#include <common_compiler/file_source.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace urdf2tsd {

/// Parses, compiles, resolves package URIs against the manifests above
/// `source_path` (none without a path) and logs the transmission warnings.
/// Synchronous, like the loaders that call it. Throws `LoadError`.
tarquen_scene_descriptor::World compile_from_buf_async(std::string_view bytes,
                                                       const std::optional<std::filesystem::path>& source_path,
                                                       const common_compiler::AsyncLoad2Buf& source);

/// `Parse` "Failed to parse URDF `{}`: {}" with a path, the bare message
/// without.
common_compiler::LoadError parse_error(std::string message, const std::optional<std::filesystem::path>& source_path);

}  // namespace urdf2tsd

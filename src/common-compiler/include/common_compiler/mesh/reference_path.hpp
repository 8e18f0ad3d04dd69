#pragma once

// Files that a mesh file names (glTF buffers, COLLADA textures) are read only
// from inside the mesh file's own directory tree.

#include <filesystem>
#include <string>
#include <string_view>

namespace common_compiler {

/// "%XX" escapes decoded; throws `LoadError::InvalidPath` for a broken escape.
std::string percent_decode(std::string_view uri);

/// `reference` (already decoded) joined to `base_dir` and normalised.
/// Throws `LoadError::InvalidPath` for an empty or absolute reference, one
/// with a scheme, and one that climbs out of `base_dir` with "..";
/// "sub/../x.bin" stays allowed.
std::filesystem::path resolve_reference(std::string_view reference, const std::filesystem::path& base_dir);

}  // namespace common_compiler

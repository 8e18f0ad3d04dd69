#pragma once

// Files that a mesh file names (glTF buffers, COLLADA textures) are relative
// paths from the mesh file's directory; robot packages often keep them in a
// sibling directory ("../textures/base.jpg").

#include <filesystem>
#include <string>
#include <string_view>

namespace common_compiler {

/// "%XX" escapes decoded; throws `LoadError::InvalidPath` for a broken escape.
std::string percent_decode(std::string_view uri);

/// `reference` (already decoded) joined to `base_dir` and normalised.
/// Throws `LoadError::InvalidPath` for an empty or absolute reference and one
/// with a scheme ("file:", "http:"); ".." steps are resolved.
std::filesystem::path resolve_reference(std::string_view reference, const std::filesystem::path& base_dir);

}  // namespace common_compiler

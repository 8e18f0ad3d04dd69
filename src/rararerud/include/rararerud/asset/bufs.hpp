#pragma once

// File contents by resolved path, shared by the mesh and height-field
// loaders; each loader removes the buffers it uses.

#include <common_compiler/file_source.hpp>

#include <filesystem>
#include <map>

namespace rararerud::asset {

using BufMap = std::map<std::filesystem::path, common_compiler::Bytes>;

/// `normalize_path` of `base_dir` joined with `path`; an empty `base_dir`
/// leaves `path` as written.
std::filesystem::path resolve(const std::filesystem::path& base_dir, const std::filesystem::path& path);

/// Reads `path` whole into `bufs` unless it holds the path already (then
/// false); a failed read throws the I/O kind of `LoadError`.
bool read_into(BufMap& bufs, const std::filesystem::path& path);

}  // namespace rararerud::asset

#pragma once

// glTF files whose buffer views use "EXT_meshopt_compression" are decoded
// and repacked as a plain GLB with one buffer before the glTF reader sees
// them.

#include "common_compiler/error.hpp"
#include "common_compiler/file_source.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace common_compiler {

/// Nothing when the file does not use the extension; else the rebuilt GLB.
/// Throws `LoadError`. `path` is the base of external buffer files.
std::optional<Bytes> transcode_if_compressed(std::span<const std::uint8_t> bytes, const std::filesystem::path& path);

/// A GLB container: header, JSON chunk padded with spaces, binary chunk
/// padded with zeros (its header written also when empty).
Bytes build_glb(std::span<const std::uint8_t> json, std::span<const std::uint8_t> binary);

/// `length` bytes from `offset` of buffer `buffer`; throws `vorrik_utils::Error`
/// with the index, overflow or range text.
std::span<const std::uint8_t> slice(const std::vector<Bytes>& buffers, std::uint64_t buffer, std::uint64_t offset,
                                    std::uint64_t length);

}  // namespace common_compiler

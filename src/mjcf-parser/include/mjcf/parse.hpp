#pragma once

// The entry of the MJCF reader: bytes of one document in, its `Mujoco`
// record out, or one `ParseError`.

#include "mjcf/model/mujoco.hpp"

#include <common_compiler/file_source.hpp>
#include <common_compiler/include_guard.hpp>

#include <filesystem>
#include <optional>
#include <string_view>

namespace mjcf {

/// Expands includes (through `source`, guarded by `guard` or a guard of its
/// own), then reads the expanded text. Synchronous, like the loaders that
/// call it. Throws `ParseError`.
Mujoco from_buf_async(std::string_view bytes, const std::optional<std::filesystem::path>& source_path,
                      const common_compiler::AsyncLoad2Buf& source,
                      common_compiler::CycleIncludeChecker* guard = nullptr);

/// Reads an expanded document; fields the reader does not support are
/// logged in one warning under the target "mjcf_parser". Throws
/// `ParseError::Xml` "path: message location" when reading fails. Then
/// checks the top-level default classes, builds the default map from them,
/// applies it and validates the model, throwing the first `ParseError`.
Mujoco parse_extended_buf(std::string_view bytes);

}  // namespace mjcf

#pragma once

#include "common_compiler/file_source.hpp"

#include <string_view>

namespace common_compiler::mesh {

/// Standard alphabet with canonical "=" padding; throws `vorrik_utils::Error`
/// naming the fault.
Bytes decode_base64(std::string_view text);

}  // namespace common_compiler::mesh

#pragma once

#include <string_view>

namespace vorrik_utils {

/// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
/// code points above U+10FFFF). Environment values are taken as text only
/// when they are.
bool is_utf8(std::string_view bytes);

}  // namespace vorrik_utils

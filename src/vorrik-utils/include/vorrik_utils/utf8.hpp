#pragma once

#include <string>
#include <string_view>

namespace vorrik_utils {

/// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
/// code points above U+10FFFF). Environment values are taken as text only
/// when they are.
bool is_utf8(std::string_view bytes);

/// Appends the UTF-8 form of a code point up to U+10FFFF.
void append_utf8(std::string& out, char32_t code);

}  // namespace vorrik_utils

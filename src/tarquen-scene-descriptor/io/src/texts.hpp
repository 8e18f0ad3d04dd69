#pragma once

// Building blocks of the messages of reading errors.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarquen_scene_descriptor::io::texts {

/// "floating point `1.0`": plain decimal, ".0" on whole numbers.
std::string floating(double value);
std::string integer(std::uint64_t value);
std::string integer(std::int64_t value);
/// "string \"...\"".
std::string string(std::string_view text);

/// "struct Site with 9 elements", "... with 1 element".
std::string with_elements(std::string_view expected, std::size_t count);

/// The decoder's text for bytes that are not UTF-8 ("invalid utf-8 sequence
/// of 1 bytes from index 0", "incomplete utf-8 byte sequence from index 3"),
/// or nothing when they are.
std::optional<std::string> utf8_error(std::string_view bytes);
/// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t count, std::string_view expected);

}  // namespace tarquen_scene_descriptor::io::texts

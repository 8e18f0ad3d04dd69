#pragma once

// The grammar of MJCF values: the loaders' numbers and booleans, keyword
// lists and the number lists of inline data.

#include <common_compiler/number_grammar.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mjcf::utils {

// The number grammar is the loaders' own, shared with the URDF reader.
using common_compiler::is_blank;
using common_compiler::is_xml_whitespace;
using common_compiler::parse_bool;
using common_compiler::parse_f32;
using common_compiler::parse_f64;
using common_compiler::parse_signed;
using common_compiler::parse_unsigned;
using common_compiler::trim_xml_whitespace;

/// "unknown variant `{word}`, expected `a`", "... `a` or `b`" or
/// "... one of `a`, `b`, `c`".
std::string unknown_variant(std::string_view word, std::span<const std::string_view> words);

/// The numbers of a text whose items are separated by runs of any Unicode
/// white space. Fails with `ParseError::InvalidModel` "faild to parse vec
/// from:{item} {reason}" at the first item that is not a number.
template <class T>
std::vector<T> parse_vec(std::string_view text);

}  // namespace mjcf::utils

#pragma once

// The strict grammar of numbers and flags in loader attributes: what a text
// must look like to be read as an unsigned or signed integer, a float or a
// boolean, and the XML white space around it.

#include <optional>
#include <string_view>

namespace common_compiler {

/// Space, tab, carriage return and line feed: what XML calls white space.
constexpr bool is_xml_whitespace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim_xml_whitespace(std::string_view text) noexcept;

/// Whether the text holds nothing but XML white space.
bool is_blank(std::string_view text) noexcept;

/// An optional "+" and decimal digits, leading zeros allowed; no "-", point,
/// exponent, hexadecimal or inner space. None when the text is not that or
/// the value does not fit.
template <class T>
std::optional<T> parse_unsigned(std::string_view text) noexcept;

/// An optional "+" or "-" and decimal digits, leading zeros allowed. None
/// when the text is not that or the value does not fit.
template <class T>
std::optional<T> parse_signed(std::string_view text) noexcept;

/// A decimal float: optional sign, digits with an optional point or a point
/// and digits, optional exponent; or "inf", "infinity", "nan" in any letter
/// case with an optional sign. Rounds to nearest; a magnitude beyond the
/// range gives an infinity and one below it zero.
std::optional<float> parse_f32(std::string_view text) noexcept;
std::optional<double> parse_f64(std::string_view text) noexcept;

/// Exactly "true" or "1", "false" or "0".
std::optional<bool> parse_bool(std::string_view text) noexcept;

}  // namespace common_compiler

#pragma once

// The value forms that fixed messages embed. Every message that shows a value
// formats it through these functions, so one shape is written one way.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorrik_utils::format {

/// Shortest round-trip text of a float, whole numbers with a trailing ".0",
/// very small or large magnitudes in exponent form: 1.0, 0.5, 1e-8, 1.5e16,
/// NaN, inf, -inf.
std::string debug_f32(float value);
std::string debug_f64(double value);

/// Shortest round-trip text without exponent and without ".0" on whole
/// numbers: 1, 0.5, 0.00000001.
std::string display_f32(float value);
std::string display_f64(double value);

/// A string in double quotes with quotes, backslashes and control characters
/// escaped.
std::string quoted(std::string_view text);

/// The accepted names of an unknown-variant message: "`A`", "`A` or `B`",
/// "one of `A`, `B`, `C`".
std::string variant_list(std::span<const std::string_view> names);

/// "[a, b, c]" of a range, each element formatted by `item`.
template <class Range, class Item>
std::string list(const Range& range, Item&& item) {
    std::string out = "[";
    bool first = true;
    for (const auto& element : range) {
        if (!first) out += ", ";
        first = false;
        out += item(element);
    }
    out += "]";
    return out;
}

/// "Some(x)" or "None", x formatted by `item`.
template <class T, class Item>
std::string optional(const std::optional<T>& value, Item&& item) {
    return value ? "Some(" + item(*value) + ")" : std::string("None");
}

}  // namespace vorrik_utils::format

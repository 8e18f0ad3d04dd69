#pragma once

// The debug text of a record, as the messages that embed a whole record
// show it: "Light { name: Some(\"lamp\"), class: None, ... }". Long texts and
// lists are cut, so that a message stays small whatever the file holds.

#include "mjcf/de_wrap/table.hpp"

#include <vorrik_utils/format.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace mjcf {

/// The variant names of a keyword type in its debug text, in code order;
/// specialised per keyword type that a debug text shows.
template <class E>
struct DebugNames;

/// Texts longer than this many bytes show their start only.
inline constexpr std::size_t kDebugTextLimit = 256;
/// Lists longer than this many items show their first items only.
inline constexpr std::size_t kDebugListLimit = 32;

/// The text quoted and escaped; a longer one cut at a character boundary,
/// followed by "... (N bytes)".
std::string debug_text_value(std::string_view text);

template <class T>
std::string debug_value(const T& value);

namespace debug_detail {

template <class Range>
std::string items(const Range& range, std::size_t count) {
    std::string out = "[";
    std::size_t shown = 0;
    for (const auto& item : range) {
        if (shown == kDebugListLimit) break;
        if (shown > 0) out += ", ";
        out += debug_value(item);
        ++shown;
    }
    if (count > shown) out += ", ... (" + std::to_string(count) + " items)";
    return out + "]";
}

}  // namespace debug_detail

template <class T>
std::string debug_value(const T& value) {
    if constexpr (de_wrap::is_optional_v<T>) {
        return vorrik_utils::format::optional(value, [](const auto& inner) { return debug_value(inner); });
    } else if constexpr (std::is_same_v<T, std::string>) {
        return debug_text_value(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, float>) {
        return vorrik_utils::format::debug_f32(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return vorrik_utils::format::debug_f64(value);
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(+value);
    } else if constexpr (std::is_enum_v<T>) {
        return std::string(DebugNames<T>::names[static_cast<std::size_t>(value)]);
    } else if constexpr (requires { std::tuple_size<T>::value; }) {
        return debug_detail::items(value, std::tuple_size<T>::value);
    } else if constexpr (requires { value.size(); value.begin(); }) {
        return debug_detail::items(value, value.size());
    } else {
        static_assert(de_wrap::Record<T>, "no debug text for this type");
        std::string out = std::string(de_wrap::table_of<T>().name) + " {";
        bool first = true;
        de_wrap::for_each_field<T>([&](const auto& field, auto) {
            out += first ? " " : ", ";
            first = false;
            out += field.name;
            out += ": ";
            out += debug_value(field.of(value));
        });
        return out + " }";
    }
}

}  // namespace mjcf

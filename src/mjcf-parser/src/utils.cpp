/*
 * Splits a text at Unicode white space and turns the pieces into floats or unsigned integers, and
 * words the message for a name outside a given list. parse_vec finds the bounds of a piece and
 * hands it to parse_vec_item, which throws ParseError for the first one it can't convert, so a
 * caller gets the whole list or none.
 */
#include "mjcf/utils.hpp"

#include "mjcf/error.hpp"

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <type_traits>

namespace mjcf::utils {
namespace {

// Rust's item split: any Unicode white space separates.
std::size_t unicode_whitespace_length(std::string_view text, std::size_t i) noexcept {
    // Plain char may be signed, so without the cast bytes from 0x80 up could miss the constants
    // below.
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c >= 0x09 && c <= 0x0d) || c == 0x20) return 1;
    // Past the end this reads as 0, which matches no test below, so a sequence cut short counts as
    // part of an item.
    auto byte = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
    if (c == 0xc2 && (byte(1) == 0x85 || byte(1) == 0xa0)) return 2;
    if (c == 0xe1 && byte(1) == 0x9a && byte(2) == 0x80) return 3;
    if (c == 0xe2 && byte(1) == 0x80) {
        const unsigned d = byte(2);
        if ((d >= 0x80 && d <= 0x8a) || d == 0xa8 || d == 0xa9 || d == 0xaf) return 3;
    }
    if (c == 0xe2 && byte(1) == 0x81 && byte(2) == 0x9f) return 3;
    if (c == 0xe3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;
    return 0;
}

template <class T>
T parse_vec_item(std::string_view item) {
    if constexpr (std::is_same_v<T, float>) {
        if (auto value = parse_f32(item)) return *value;
        throw ParseError::invalid_model(fmt::format("faild to parse vec from:{} invalid float literal", item));
    } else {
        if (auto value = parse_unsigned<T>(item)) return *value;
        // Chooses the wording alone: 4294967296 is too large for 32 bits, while -1 and 1.0 hold an
        // invalid digit. A lone + has no digit at all and gets the second text.
        const bool digits_only = item.find_first_not_of("+0123456789") == std::string_view::npos &&
                                 item.find_first_of("0123456789") != std::string_view::npos;
        throw ParseError::invalid_model(fmt::format("faild to parse vec from:{} {}", item,
                                                    digits_only ? "number too large to fit in target type"
                                                                : "invalid digit found in string"));
    }
}

}  // namespace

std::string unknown_variant(std::string_view word, std::span<const std::string_view> words) {
    return fmt::format("unknown variant `{}`, expected {}", word, vorrik_utils::format::variant_list(words));
}

template <class T>
std::vector<T> parse_vec(std::string_view text) {
    std::vector<T> values;
    std::size_t i = 0;
    while (i < text.size()) {
        if (const std::size_t skip = unicode_whitespace_length(text, i)) {
            i += skip;
            continue;
        }
        // The byte at `start` isn't white space, so an item is never empty; empty or blank text
        // gives an empty list.
        const std::size_t start = i;
        while (i < text.size() && unicode_whitespace_length(text, i) == 0) ++i;
        values.push_back(parse_vec_item<T>(text.substr(start, i - start)));
    }
    return values;
}

// The template body is in this source file, so other sources can link just the element types
// instantiated here.
template std::vector<float> parse_vec<float>(std::string_view);
template std::vector<std::uint32_t> parse_vec<std::uint32_t>(std::string_view);

}  // namespace mjcf::utils

#pragma once

// The value kinds of MJCF fields: numbers, booleans, text, keywords, number
// lists, fixed-length arrays and nested records.

#include "mjcf/de_wrap/reader.hpp"
#include "mjcf/de_wrap/usize.hpp"
#include "mjcf/utils.hpp"

#include <vorrik_utils/format.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace mjcf::de_wrap {

/// Reads a value kept in text; a child element gives its text content.
template <class T, class Derived>
struct TextValue {
    static T from_element(Reader& reader, pugi::xml_node element) {
        return Derived::from_text(reader, reader.element_text(element, Derived::expected()));
    }
};

/// Numbers parse the raw text trimmed of XML white space; a text that does
/// not parse is refused with its references expanded.
template <class T, std::optional<T> (*parse)(std::string_view) noexcept, const char* name>
struct NumberValue : TextValue<T, NumberValue<T, parse, name>> {
    static std::string_view expected() { return name; }
    static T from_text(Reader& reader, Text text) {
        reader.check_utf8(text.raw);
        if (const auto value = parse(utils::trim_xml_whitespace(text.raw))) return *value;
        reader.invalid_type(text, name);
    }
};

inline constexpr char kI32[] = "i32";
inline constexpr char kU8[] = "u8";
inline constexpr char kU32[] = "u32";
inline constexpr char kU64[] = "u64";
inline constexpr char kF32[] = "f32";
inline constexpr char kF64[] = "f64";
inline constexpr char kUsize[] = "usize";

inline std::optional<Usize> parse_usize(std::string_view text) noexcept {
    const auto value = utils::parse_unsigned<std::uint64_t>(text);
    if (!value) return std::nullopt;
    return Usize{*value};
}

template <>
struct Value<std::int32_t> : NumberValue<std::int32_t, utils::parse_signed<std::int32_t>, kI32> {};
template <>
struct Value<std::uint8_t> : NumberValue<std::uint8_t, utils::parse_unsigned<std::uint8_t>, kU8> {};
template <>
struct Value<std::uint32_t> : NumberValue<std::uint32_t, utils::parse_unsigned<std::uint32_t>, kU32> {};
template <>
struct Value<std::uint64_t> : NumberValue<std::uint64_t, utils::parse_unsigned<std::uint64_t>, kU64> {};
template <>
struct Value<Usize> : NumberValue<Usize, parse_usize, kUsize> {};
template <>
struct Value<float> : NumberValue<float, utils::parse_f32, kF32> {};
template <>
struct Value<double> : NumberValue<double, utils::parse_f64, kF64> {};

/// References are expanded before the words are compared.
template <>
struct Value<bool> : TextValue<bool, Value<bool>> {
    static std::string_view expected() { return "a boolean"; }
    static bool from_text(Reader& reader, Text text) {
        const std::string value = reader.decoded(text);
        if (const auto parsed = utils::parse_bool(utils::trim_xml_whitespace(value))) return *parsed;
        reader.invalid_type(text, expected());
    }
};

/// Untrimmed, references expanded.
template <>
struct Value<std::string> : TextValue<std::string, Value<std::string>> {
    static std::string_view expected() { return "a string"; }
    static std::string from_text(Reader& reader, Text text) { return reader.decoded(text); }
};

/// Exact, untrimmed and case-sensitive.
template <Keyword E>
struct Value<E> : TextValue<E, Value<E>> {
    static std::string_view expected() { return "a keyword"; }
    static E from_text(Reader& reader, Text text) {
        const std::string word = reader.decoded(text);
        const auto& words = Keywords<E>::words;
        for (std::size_t i = 0; i < words.size(); ++i)
            if (words[i].size() == word.size() && words[i] == word) return static_cast<E>(i);
        reader.fail(utils::unknown_variant(word, words));
    }
};

/// The items of a text separated by runs of XML white space: the one list
/// grammar of every record.
template <class F>
void for_each_item(std::string_view text, F&& item) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (utils::is_xml_whitespace(text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && !utils::is_xml_whitespace(text[i])) ++i;
        if (!item(text.substr(start, i - start))) return;
    }
}

/// A list of any length read from one text.
template <class T>
struct Value<std::vector<T>> : TextValue<std::vector<T>, Value<std::vector<T>>> {
    static std::string_view expected() { return "a sequence"; }
    static std::vector<T> from_text(Reader& reader, Text text) {
        reader.check_utf8(text.raw);
        std::vector<T> items;
        auto read = [&](std::string_view item) {
            const auto step = reader.index_step(items.size());
            items.push_back(Value<T>::from_text(reader, Text{item, text.escaped}));
            return true;
        };
        for_each_item(text.raw, read);
        return items;
    }
};

/// Exactly N items: fewer fail with the count found, one more is walked as
/// ignored and fails.
template <class T, std::size_t N>
struct Value<std::array<T, N>> : TextValue<std::array<T, N>, Value<std::array<T, N>>> {
    static std::string expected() { return fmt::format("an array of length {}", N); }
    static std::array<T, N> from_text(Reader& reader, Text text) {
        reader.check_utf8(text.raw);
        std::array<T, N> items{};
        std::size_t count = 0;
        bool surplus = false;
        auto read = [&](std::string_view item) {
            const auto step = reader.index_step(count);
            if (count == N) {
                reader.add_ignored();
                surplus = true;
                return false;
            }
            items[count++] = Value<T>::from_text(reader, Text{item, text.escaped});
            return true;
        };
        for_each_item(text.raw, read);
        if (surplus) reader.fail(fmt::format("expected array length {}, but found more elements", N));
        if (count < N) reader.fail(fmt::format("invalid length {}, expected {}", count, expected()));
        return items;
    }
};

/// A nested element; a text where the element is expected is refused.
template <Record R>
struct Value<R> {
    static std::string expected() { return fmt::format("struct {}", table_of<R>().name); }
    static R from_text(Reader& reader, Text text) { reader.invalid_type(text, expected()); }
    static R from_element(Reader& reader, pugi::xml_node element) { return reader.read_record<R>(element); }
};

/// The tags of an element chosen among record kinds, one per alternative in
/// order; specialised as `template <> struct Choices<TreeNode> { static
/// constexpr std::array<std::string_view, 9> names{"body", ...}; };`.
template <class V>
struct Choices;

/// The alternative named by the element's tag; the record is read below a
/// variant step, so its failures show the tag as their element name.
template <Record... Rs>
    requires requires { Choices<std::variant<Rs...>>::names; }
struct Value<std::variant<Rs...>> {
    using Choice = std::variant<Rs...>;

    static std::string_view expected() { return "an element"; }
    static Choice from_text(Reader& reader, Text) { reader.fail(utils::unknown_variant("$text", names())); }
    static Choice from_element(Reader& reader, pugi::xml_node element) {
        const std::string_view name = element.name();
        std::optional<Choice> result;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((!result && names()[I] == name ? read_alternative<I>(reader, element, result) : void()), ...);
        }(std::index_sequence_for<Rs...>{});
        if (!result) reader.fail(utils::unknown_variant(name, names()));
        return std::move(*result);
    }

private:
    static std::span<const std::string_view> names() { return Choices<Choice>::names; }

    template <std::size_t I>
    static void read_alternative(Reader& reader, pugi::xml_node element, std::optional<Choice>& result) {
        const Reader::Step step(reader, Segment::Kind::Variant, element.name());
        result.emplace(std::in_place_index<I>, reader.read_record<std::variant_alternative_t<I, Choice>>(element));
    }
};

}  // namespace mjcf::de_wrap

#pragma once

// The tracked reader: reads an element into a record through its field
// table, keeping the path of the value being read, the current source
// location and the ignored keys in a `Track`. The first failure throws
// `Failure` with the innermost path already stored in the track.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/de_wrap/track.hpp"

#include "mjcf/utils.hpp"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mjcf::de_wrap {

/// Thrown by `Reader::fail`; its message is the reader's own text.
struct Failure {
    std::string message;
};

/// A text as written: references still to expand unless it came from a
/// CDATA section.
struct Text {
    std::string_view raw;
    bool escaped = true;
};

class Reader;

/// How a value of type T is read; specialised per value kind. Each has
/// `expected()` (what a refusal says was expected), `from_text` and
/// `from_element`.
template <class T>
struct Value;

class Reader {
public:
    /// `source` is the text the document was parsed from.
    Reader(Track& track, std::string_view source) : track_(track), source_(source) {}

    template <Record R>
    R read_record(pugi::xml_node element);

    /// Records the current path as the failure's (unless one is stored) and
    /// throws.
    [[noreturn]] void fail(std::string message);
    /// "invalid type: string \"{text}\", expected {expected}", the text
    /// with its references expanded and untrimmed.
    [[noreturn]] void invalid_type(Text text, std::string_view expected);

    /// The text checked as UTF-8, references expanded.
    std::string decoded(Text text);
    /// Fails where `decoded` would.
    void check_text(Text text);
    /// Fails with the platform's encoding failure unless the text is UTF-8.
    void check_utf8(std::string_view text);
    /// The text content of an element read as a single value; an element
    /// with child elements is refused as a map.
    Text element_text(pugi::xml_node element, std::string_view expected);

    /// Records the value at the current path as ignored.
    void add_ignored();

    /// One step of the chain, popped when it goes out of scope.
    class [[nodiscard]] Step {
    public:
        Step(Reader& reader, Segment::Kind kind, std::string_view text, bool attribute = false,
             std::uint64_t index = 0);
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;
        ~Step();

    private:
        Reader& reader_;
    };

    Step index_step(std::uint64_t index) { return Step(*this, Segment::Kind::Index, {}, false, index); }

private:
    // Counts the element levels entered; refuses one past the limit, naming
    // the element's own location.
    class [[nodiscard]] Depth {
    public:
        Depth(Reader& reader, pugi::xml_node element);
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
        ~Depth() { --reader_.depth_; }

    private:
        Reader& reader_;
    };

    void capture_info(pugi::xml_attribute info);
    void check_attributes(pugi::xml_node element);
    void skip_attribute(pugi::xml_attribute attribute);
    void skip_text(pugi::xml_node text);
    void skip_element(pugi::xml_node element);
    bool is_nil(pugi::xml_node element) const;

    template <class M>
    void read_attribute_value(M& member, pugi::xml_attribute attribute);
    template <class M>
    void read_child_value(M& member, pugi::xml_node child);
    template <Record R>
    void read_list(std::vector<R>& list, pugi::xml_node first);
    template <Record R, class Read>
    void read_content_item(R& record, std::uint64_t index, Read&& read);

    Track& track_;
    std::string_view source_;
    // Keys are short enough to stay inside their strings: a step allocates
    // nothing once the chain has grown.
    std::vector<Segment> chain_;
    std::vector<std::pair<std::string_view, std::size_t>> attribute_names_;
    std::size_t depth_ = 0;
};

template <class T>
inline constexpr bool is_vector_v = false;
template <class T>
inline constexpr bool is_vector_v<std::vector<T>> = true;

template <class T>
inline constexpr bool is_record_list_v = false;
template <Record R>
inline constexpr bool is_record_list_v<std::vector<R>> = true;

template <class M>
void Reader::read_attribute_value(M& member, pugi::xml_attribute attribute) {
    const Text text{attribute.value(), true};
    if constexpr (is_optional_v<M>) {
        // An attribute is present whatever its text.
        member = Value<typename M::value_type>::from_text(*this, text);
    } else {
        member = Value<M>::from_text(*this, text);
    }
}

template <class M>
void Reader::read_child_value(M& member, pugi::xml_node child) {
    if constexpr (is_optional_v<M>) {
        if (is_nil(child)) {
            member.reset();
            return;
        }
        member = Value<typename M::value_type>::from_element(*this, child);
    } else {
        member = Value<M>::from_element(*this, child);
    }
}

template <Record R>
void Reader::read_list(std::vector<R>& list, pugi::xml_node first) {
    const std::string_view name = first.name();
    std::uint64_t index = 0;
    for (pugi::xml_node item = first; item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element || name != item.name()) continue;
        const Step step = index_step(index++);
        list.push_back(Value<R>::from_element(*this, item));
    }
}

template <Record R, class Read>
void Reader::read_content_item(R& record, std::uint64_t index, Read&& read) {
    for_each_field<R>([&](const auto& field, auto) {
        using M = typename std::remove_cvref_t<decltype(field)>::member_type;
        if constexpr (is_vector_v<M>) {
            if (field.key != "$value") return;
            const Step key(*this, Segment::Kind::Key, "$value");
            const Step item = index_step(index);
            field.of(record).push_back(read.template operator()<typename M::value_type>());
        }
    });
}

template <Record R>
R Reader::read_record(pugi::xml_node element) {
    const Depth depth(*this, element);
    constexpr std::size_t n = field_count_v<R>;
    R record{};
    std::array<bool, n> seen{};
    check_attributes(element);

    // Runs `read(field)` on the field at `index`, after the duplicate check,
    // under a step for `key`.
    auto with_field = [&](std::size_t index, std::string_view key, bool attribute, auto&& read) {
        // Callers pass a matched field; said so the compiler sees the bound.
        if (index >= n) __builtin_unreachable();
        if (seen[index]) fail(fmt::format("duplicate field `{}{}`", attribute ? "@" : "", key));
        seen[index] = true;
        const Step step(*this, Segment::Kind::Key, key, attribute);
        for_each_field<R>([&](const auto& field, auto i) {
            if (i == index) read(field);
        });
    };

    for (pugi::xml_attribute attribute : element.attributes()) {
        const std::string_view name = attribute.name();
        std::size_t index = n;
        for_each_field<R>([&](const auto& field, auto i) {
            if (index == n && field.key.size() == name.size() + 1 && field.key[0] == '@' &&
                field.key.substr(1) == name)
                index = i;
        });
        if (index == n) {
            skip_attribute(attribute);
            continue;
        }
        with_field(index, name, true, [&](const auto& field) {
            using M = typename std::remove_cvref_t<decltype(field)>::member_type;
            if constexpr (std::is_same_v<M, std::string>) {
                if (name == "__info") {
                    capture_info(attribute);
                    field.of(record) = *track_.location;
                    return;
                }
            }
            read_attribute_value(field.of(record), attribute);
        });
    }

    // A "$value" list takes every child, text included, that no named field
    // takes, in document order.
    constexpr std::size_t content_index = field_index<R>("$value");
    std::uint64_t items = 0;
    for (pugi::xml_node child : element.children()) {
        const pugi::xml_node_type type = child.type();
        if (type == pugi::node_pcdata || type == pugi::node_cdata) {
            const Text text{child.value(), type == pugi::node_pcdata};
            if (utils::is_blank(text.raw)) continue;
            if constexpr (content_index < n) {
                read_content_item(record, items++, [&]<class V>() { return Value<V>::from_text(*this, text); });
                continue;
            }
            // Decided at compile time, so no record indexes past its fields.
            constexpr std::size_t text_index = field_index<R>("$text");
            if constexpr (text_index == n) {
                skip_text(child);
            } else {
                with_field(text_index, "$text", false, [&](const auto& field) {
                    using M = typename std::remove_cvref_t<decltype(field)>::member_type;
                    if constexpr (is_optional_v<M>)
                        field.of(record) = Value<typename M::value_type>::from_text(*this, text);
                    else
                        field.of(record) = Value<M>::from_text(*this, text);
                });
            }
            continue;
        }
        if (type != pugi::node_element) continue;
        const std::string_view name = child.name();
        const std::size_t index = name.empty() || name[0] == '@' || name[0] == '$' ? n : field_index<R>(name);
        if (index == n) {
            if constexpr (content_index < n) {
                read_content_item(record, items++, [&]<class V>() { return Value<V>::from_element(*this, child); });
            } else {
                skip_element(child);
            }
            continue;
        }
        bool gathered = false;
        for_each_field<R>([&](const auto& field, auto i) {
            using M = typename std::remove_cvref_t<decltype(field)>::member_type;
            if constexpr (is_record_list_v<M>) {
                // The first child of a list's tag takes every later one too.
                if (i == index) gathered = true;
            }
        });
        if (gathered) {
            if (seen[index]) continue;
            seen[index] = true;
            const Step step(*this, Segment::Kind::Key, name);
            for_each_field<R>([&](const auto& field, auto i) {
                using M = typename std::remove_cvref_t<decltype(field)>::member_type;
                if constexpr (is_record_list_v<M>) {
                    if (i == index) read_list(field.of(record), child);
                }
            });
            continue;
        }
        with_field(index, name, false, [&](const auto& field) { read_child_value(field.of(record), child); });
    }

    for_each_field<R>([&](const auto& field, auto i) {
        if (field.presence == Presence::Required && !seen[i]) fail(fmt::format("missing field `{}`", field.key));
    });
    return record;
}

}  // namespace mjcf::de_wrap

#include "mjcf/de_wrap/values.hpp"

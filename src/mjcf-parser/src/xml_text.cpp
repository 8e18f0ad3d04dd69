/*
 * Expands the references in raw XML text and finds attribute names that a start tag repeats.
 * first_unknown_reference and decode both rest on reference_at, so they agree on which references
 * are refused. scan_start_tag collects names with their offsets and lets first_duplicate pick the
 * earliest repeat, whose pair has the same order as the arguments of duplicated_attribute_message.
 */
#include "mjcf/xml_text.hpp"

#include "mjcf/utils.hpp"

#include <vorrik_utils/utf8.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fmt/format.h>
#include <vector>

namespace mjcf::xml_text {
namespace {

constexpr std::pair<std::string_view, char> kPredefined[] = {
    {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};

// Leaves out the surrogates 0xd800 to 0xdfff, 0xfffe, 0xffff and the control codes other than tab,
// line feed and carriage return.
bool is_xml_char(std::uint32_t c) noexcept {
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) ||
           (c >= 0x10000 && c <= 0x10ffff);
}

std::optional<std::uint32_t> character_reference(std::string_view name) noexcept {
    // The size test also makes the read of digits[0] below valid.
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    std::string_view digits = name.substr(1);
    int base = 10;
    // Only a small x marks hexadecimal: #x41 and #65 both give 65, while #X41 is read as decimal
    // and stops at the X.
    if (digits[0] == 'x') {
        digits.remove_prefix(1);
        base = 16;
    }
    // Eight digits fit in 32 bits in either base. Leading zeros count, so #000000065 is refused;
    // #x has no digits left.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t code = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), code, base);
    // from_chars stops at the first character that isn't a digit, so the end must be checked too,
    // or #12z would pass as 12.
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() || !is_xml_char(code))
        return std::nullopt;
    return code;
}

// The expansion of the reference that starts at `raw[at]` ("&"), and its
// length; none for a reference the reader refuses.
struct Reference {
    // A view into the raw text, with the `&` and the `;`, so its size is the distance to step
    // over.
    std::string_view written;
    std::optional<std::uint32_t> code;
};

Reference reference_at(std::string_view raw, std::size_t at) noexcept {
    const std::size_t semicolon = raw.find(';', at);
    // Without a semicolon the rest of the text counts as the reference.
    if (semicolon == std::string_view::npos) return {raw.substr(at), std::nullopt};
    // In `a&lt;b` the `&` is at 1 and the semicolon at 4, so `written` is the 4 bytes `&lt;` and
    // `name` is `lt`.
    const std::string_view written = raw.substr(at, semicolon - at + 1);
    const std::string_view name = written.substr(1, written.size() - 2);
    for (const auto& [entity, c] : kPredefined)
        if (name == entity) return {written, static_cast<std::uint32_t>(c)};
    return {written, character_reference(name)};
}

bool is_name_end(char c) noexcept { return utils::is_xml_whitespace(c) || c == '=' || c == '/' || c == '>'; }

}  // namespace

std::optional<std::string_view> first_unknown_reference(std::string_view raw) noexcept {
    for (std::size_t at = raw.find('&'); at != std::string_view::npos; at = raw.find('&', at + 1)) {
        const Reference reference = reference_at(raw, at);
        if (!reference.code) return reference.written;
    }
    return std::nullopt;
}

std::string unknown_reference_message(std::string_view reference) {
    return fmt::format("unknown entity reference `{}`", reference);
}

std::optional<std::string> decode(std::string_view raw) {
    std::string out;
    // An expansion takes no more bytes than its reference, so this is room enough.
    out.reserve(raw.size());
    std::size_t from = 0;
    for (std::size_t at = raw.find('&'); at != std::string_view::npos; at = raw.find('&', from)) {
        const Reference reference = reference_at(raw, at);
        if (!reference.code) return std::nullopt;
        out.append(raw.substr(from, at - from));
        vorrik_utils::append_utf8(out, *reference.code);
        // Goes on after the reference in `raw`, not in `out`, so text is expanded once: `&amp;lt;`
        // gives `&lt;` and not `<`.
        from = at + reference.written.size();
    }
    out.append(raw.substr(from));
    return out;
}

StartTag scan_start_tag(std::string_view tag) {
    std::size_t i = 0;
    auto skip_space = [&] {
        while (i < tag.size() && utils::is_xml_whitespace(tag[i])) ++i;
    };
    while (i < tag.size() && !is_name_end(tag[i])) ++i;
    StartTag result;
    Names names;
    while (true) {
        skip_space();
        if (i >= tag.size() || tag[i] == '>') break;
        if (tag[i] == '/') {
            ++i;
            continue;
        }
        // A stray `=` gives an empty name here and is stepped over below, so the loop still moves
        // on.
        const std::size_t name_start = i;
        while (i < tag.size() && !is_name_end(tag[i])) ++i;
        names.emplace_back(tag.substr(name_start, i - name_start), name_start);
        skip_space();
        if (i < tag.size() && tag[i] == '=') ++i;
        skip_space();
        // Skips the quoted value whole, so a `>`, `/` or `=` inside it isn't taken for markup. An
        // unclosed quote runs to the end of the tag.
        if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
            const char quote = tag[i];
            const std::size_t close = tag.find(quote, i + 1);
            i = close == std::string_view::npos ? tag.size() : close + 1;
        }
    }
    // The index of the closing `>`, or tag.size() if there is none.
    result.end = i;
    result.duplicate = first_duplicate(names);
    return result;
}

// Sorts the caller's list in place by name, then position. With a at 3 and 21 and b at 9 and 15,
// the repeats are at 21 and 15, and the result is 15 with 9, the earlier repeat and its first
// declaration.
std::optional<std::pair<std::size_t, std::size_t>> first_duplicate(Names& names) {
    std::sort(names.begin(), names.end());
    std::optional<std::pair<std::size_t, std::size_t>> first;
    for (std::size_t i = 1; i < names.size(); ++i) {
        // Equal names stand together, each run in document order.
        if (names[i].first != names[i - 1].first) continue;
        std::size_t start = i - 1;
        while (start > 0 && names[start - 1].first == names[i].first) --start;
        if (!first || names[i].second < first->first) first.emplace(names[i].second, names[start].second);
    }
    return first;
}

std::string duplicated_attribute_message(std::size_t position, std::size_t previous) {
    return fmt::format(
        "error while parsing attribute: position {}: duplicated attribute, previous declaration at position {}",
        position, previous);
}

}  // namespace mjcf::xml_text

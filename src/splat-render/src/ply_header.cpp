/*
 * Parses the text header of a PLY file into its format, vertex count, vertex properties and the
 * offset where the data starts, and offers the size and offset arithmetic that readers of the data
 * need. Faults come back as message strings in a variant instead of being thrown, so the caller
 * decides how to report them. Only the vertex element's properties are kept.
 */
#include <splat_render/ply_header.hpp>

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <limits>

namespace splat_render {
namespace {

constexpr std::string_view kEndHeader = "end_header";

// Bytes one value takes in a binary file. Other type words give none, among them "list", so a
// vertex property of varying length is refused and the record size stays fixed.
std::optional<std::size_t> scalar_size(std::string_view type) {
    if (type == "char" || type == "int8" || type == "uchar" || type == "uint8") return 1;
    if (type == "short" || type == "int16" || type == "ushort" || type == "uint16") return 2;
    if (type == "int" || type == "int32" || type == "uint" || type == "uint32" || type == "float" || type == "float32") return 4;
    if (type == "double" || type == "float64") return 8;
    return std::nullopt;
}

/// The first UTF-8 fault of `text`, or none.
std::optional<std::string> utf8_error(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = s[i];
        std::size_t extra = 0;
        std::uint32_t lowest = 0;
        // ASCII stands alone. For other lead bytes, `extra` is the number of continuation bytes
        // and `lowest` the smallest code that needs that many.
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            lowest = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            lowest = 0x800;
        } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
            extra = 3;
            lowest = 0x10000;
        } else {
            return fmt::format("invalid utf-8 sequence of 1 bytes from index {}", i);
        }
        // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for 1, 2 or 3
        // further bytes. C3 A9 gives 3, then 3 · 64 + 0x29 = 0xE9.
        std::uint32_t code = c & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            if (i + k >= text.size() || (s[i + k] & 0xC0) != 0x80) {
                if (i + k >= text.size()) return fmt::format("incomplete utf-8 byte sequence from index {}", i);
                // k counts the bytes that were still good, lead included: E2 82 28 reports 2.
                return fmt::format("invalid utf-8 sequence of {} bytes from index {}", k, i);
            }
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        // Refuses overlong forms, such as C0 80 for code 0, as well as surrogates and codes past
        // the end of Unicode.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return fmt::format("invalid utf-8 sequence of 1 bytes from index {}", i);
        }
        i += extra + 1;
    }
    return std::nullopt;
}

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])) != 0) ++at;
        const std::size_t start = at;
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])) == 0) ++at;
        // Trailing space leaves an empty stretch, which is not a word.
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

/// A count word as a number, or the text of what is wrong with it.
std::variant<std::uint64_t, std::string> read_count(std::string_view word) {
    std::string_view digits = word;
    // from_chars takes no plus sign, so one is removed first; "+5" reads as 5, while "+" alone and
    // "-5" are refused below.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) {
        return fmt::format("PLY vertex count `{}` is above {}", word, std::numeric_limits<std::uint64_t>::max());
    }
    // The end test catches a number with something after it, such as "12x".
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return fmt::format("PLY vertex count `{}` is not a whole number of 0 or more", word);
    }
    return value;
}

/// Whether an element line declares no records.
bool declares_none(const std::vector<std::string_view>& words) {
    // A missing or unreadable count does not pass for zero, so such an element is treated as
    // having records.
    if (words.size() < 3) return false;
    const std::variant<std::uint64_t, std::string> count = read_count(words[2]);
    return std::holds_alternative<std::uint64_t>(count) && std::get<std::uint64_t>(count) == 0;
}

}  // namespace

std::size_t PlyHeader::stride() const noexcept {
    std::size_t stride = 0;
    for (const PlyProperty& property : properties) stride += property.size;
    return stride;
}

// Gives the index in the list; where a name occurs twice, the first wins.
std::optional<std::size_t> PlyHeader::find(std::string_view name) const {
    for (std::size_t i = 0; i < properties.size(); ++i) {
        if (properties[i].name == name) return i;
    }
    return std::nullopt;
}

std::variant<PlyHeader, std::string> read_ply_header(std::span<const std::byte> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Everything before the marker is header, so the binary data after it is neither checked as
    // UTF-8 nor split into lines.
    const std::size_t marker = text.find(kEndHeader);
    if (marker == std::string_view::npos) return std::string("missing PLY end_header");
    PlyHeader result;
    result.payload = marker + kEndHeader.size();
    // Takes at most one line ending, "\n" or "\r\n": a further byte of that value may already
    // belong to the first binary record.
    if (result.payload < text.size() && text[result.payload] == '\r') ++result.payload;
    if (result.payload < text.size() && text[result.payload] == '\n') ++result.payload;
    const std::string_view header = text.substr(0, marker);
    if (auto error = utf8_error(header)) return fmt::format("PLY header is not UTF-8: {}", *error);

    // Empty means no count was given, a string means a bad one. It is judged after the loop, so a
    // faulty property line is reported first.
    std::optional<std::variant<std::uint64_t, std::string>> count;
    bool in_vertex = false;
    bool seen_vertex = false;
    std::size_t line_start = 0;
    // The last line may lack a line break; its end is then the header's size, and the next start
    // lies one past it, which ends the loop.
    while (line_start <= header.size()) {
        std::size_t line_end = header.find('\n', line_start);
        if (line_end == std::string_view::npos) line_end = header.size();
        std::string_view line = header.substr(line_start, line_end - line_start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line_start = line_end + 1;
        const std::vector<std::string_view> words = words_of(line);
        if (words.empty()) continue;
        if (words[0] == "format") {
            result.format = words.size() > 1 ? std::string(words[1]) : std::string();
        } else if (words[0] == "element") {
            // Each element line switches this, so property lines of other elements are skipped.
            in_vertex = words.size() > 1 && words[1] == "vertex";
            if (in_vertex) {
                seen_vertex = true;
                count = words.size() > 2 ? std::optional(read_count(words[2])) : std::nullopt;
            } else if (!seen_vertex && !declares_none(words)) {
                result.vertex_not_first = true;
            }
        } else if (words[0] == "property" && in_vertex) {
            if (words.size() < 3) return std::string("invalid PLY property line");
            const std::optional<std::size_t> size = scalar_size(words[1]);
            if (!size) return fmt::format("unsupported PLY scalar type `{}`", words[1]);
            result.properties.push_back({std::string(words[2]), std::string(words[1]), *size});
        }
    }
    if (!count) return std::string("missing PLY vertex count");
    if (auto* failure = std::get_if<std::string>(&*count)) return std::move(*failure);
    result.vertex_count = std::get<std::uint64_t>(*count);
    if (result.vertex_count == 0) return std::string("PLY contains no vertices");
    return result;
}

// The offset just past the last record, or none when the product or the sum exceeds 64 bits.
// Callers compare it with the real size, so a wrapped result would let an oversized count through.
std::optional<std::uint64_t> records_end(std::uint64_t offset, std::uint64_t count, std::uint64_t record_size) {
    std::uint64_t bytes = 0, end = 0;
    if (__builtin_mul_overflow(record_size, count, &bytes) || __builtin_add_overflow(offset, bytes, &end)) return std::nullopt;
    return end;
}

// Gives the type and the byte offset within a packed binary record, where find gives an index: for
// float x, y, z the answer for `z` is 8, not 2.
std::variant<std::pair<std::string, std::size_t>, std::string> property_offset(const std::vector<PlyProperty>& properties,
                                                                               std::string_view name) {
    std::size_t offset = 0;
    for (const PlyProperty& property : properties) {
        if (property.name == name) return std::pair{property.type_name, offset};
        offset += property.size;
    }
    return fmt::format("missing PLY property `{}`", name);
}

}  // namespace splat_render

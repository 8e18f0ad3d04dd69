#pragma once

// What the reader checks by itself where the XML library is lax or silent:
// references, duplicated attributes and the end of a start tag.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mjcf::xml_text {

/// The first reference other than the five predefined entities and character
/// references of allowed characters, as written ("&foo;", or the rest of the
/// text from a "&" without ";"); none when every reference is one of those.
std::optional<std::string_view> first_unknown_reference(std::string_view raw) noexcept;

/// "unknown entity reference `&foo;`": the reader never expands a declared
/// entity nor reads an external one.
std::string unknown_reference_message(std::string_view reference);

/// The text with its references expanded, or none when it holds a reference
/// `first_unknown_reference` refuses.
std::optional<std::string> decode(std::string_view raw);

/// One start tag as written, from the first byte of its name.
struct StartTag {
    /// Offset of the closing ">" from the name's first byte.
    std::size_t end = 0;
    /// Offsets of the first attribute name given twice and of its earlier
    /// declaration, from the name's first byte.
    std::optional<std::pair<std::size_t, std::size_t>> duplicate;
};

/// Scans a start tag that the XML library has already accepted.
StartTag scan_start_tag(std::string_view from_name);

/// Attribute names with their positions, in document order.
using Names = std::vector<std::pair<std::string_view, std::size_t>>;

/// The positions of the first name given again and of its first
/// declaration. Reorders `names`; takes n log n for n names.
std::optional<std::pair<std::size_t, std::size_t>> first_duplicate(Names& names);

/// "error while parsing attribute: position {}: duplicated attribute,
/// previous declaration at position {}".
std::string duplicated_attribute_message(std::size_t position, std::size_t previous);

}  // namespace mjcf::xml_text

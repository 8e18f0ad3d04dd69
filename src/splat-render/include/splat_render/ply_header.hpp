#pragma once

// The header of a PLY file: its format, its vertex element's count and
// scalar properties, and where the vertex data starts. The cloud loader and
// the baker's statistics both read PLY headers through this one reader.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace splat_render {

/// One scalar property of the vertex element, in header order.
struct PlyProperty {
    std::string name;
    /// The type word as the header writes it.
    std::string type_name;
    std::size_t size = 0;
};

struct PlyHeader {
    /// The format word ("ascii", "binary_little_endian", ...), as written.
    std::string format;
    std::uint64_t vertex_count = 0;
    std::vector<PlyProperty> properties;
    /// The byte offset of the first vertex record.
    std::size_t payload = 0;
    /// True when an element with records comes before the vertex element.
    bool vertex_not_first = false;

    /// Bytes of one binary vertex record.
    std::size_t stride() const noexcept;
    /// The index of the first property named `name`, or none.
    std::optional<std::size_t> find(std::string_view name) const;
};

/// The header, or the failure text: "missing PLY end_header", "PLY header
/// is not UTF-8: …", "invalid PLY property line", "unsupported PLY scalar
/// type `…`", "missing PLY vertex count", "PLY vertex count `…` is not a
/// whole number of 0 or more", "PLY vertex count `…` is above …", "PLY
/// contains no vertices".
std::variant<PlyHeader, std::string> read_ply_header(std::span<const std::byte> bytes);

/// The end of `count` records of `record_size` bytes from `offset`, or none
/// when that end does not fit in 64 bits. Every reader checks a declared
/// count against the bytes it has with this before it allocates for it.
std::optional<std::uint64_t> records_end(std::uint64_t offset, std::uint64_t count, std::uint64_t record_size);

/// The type word and byte offset in a vertex record of the first property
/// named `name`, or "missing PLY property `{}`".
std::variant<std::pair<std::string, std::size_t>, std::string> property_offset(const std::vector<PlyProperty>& properties,
                                                                               std::string_view name);

}  // namespace splat_render

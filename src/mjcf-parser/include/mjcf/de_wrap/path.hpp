#pragma once

// Where the reader stands in a document, frozen at the first failure and for
// each ignored key.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mjcf::de_wrap {

struct Segment {
    enum class Kind : std::uint8_t { Index, Key, Variant, Opaque };
    Kind kind = Kind::Opaque;
    /// The key (attributes with their "@") or the variant name.
    std::string text;
    std::uint64_t index = 0;
};

/// "." when empty; else the innermost element name directly followed by the
/// innermost attribute key below it ("geom@size"), the attribute key alone
/// ("@model"), or the last segment ("[3]", "?").
std::string path_text(std::span<const Segment> segments);

/// Root end first.
struct Path {
    std::vector<Segment> segments;

    std::string text() const { return path_text(segments); }
    /// Whether the error text shows the path: some segment is not opaque.
    bool shown_in_error() const noexcept;
};

}  // namespace mjcf::de_wrap

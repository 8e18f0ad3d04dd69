#pragma once

// Path texts of the stage: "/" is the pseudo-root, "/A/B" a prim,
// "/A/B.attr" a property, "/A{set=sel}B" a prim inside a variant.

#include <optional>
#include <string>
#include <string_view>

namespace usd_reader::path {

/// The text before the "." that starts the property part of the last
/// element; a path without a property part is returned unchanged.
std::string_view prim_part(std::string_view path);

/// The parent prim path; none only for the pseudo-root and the empty path.
std::optional<std::string> parent(std::string_view path);

/// "prim.name"; throws `ReaderError` for an empty or "." name, or when
/// `prim` already names a property.
std::string append_property(std::string_view prim, std::string_view name);

/// "prim/name" ("/name" under the pseudo-root, "prim{v=s}name" in a variant).
std::string append_child(std::string_view prim, std::string_view name);

/// Whether the text can be one element of a path: a prim, property,
/// variant set or variant name.
bool is_name(std::string_view name);

/// Whether the text is an absolute prim path of valid names.
bool is_absolute_prim_path(std::string_view path);

}  // namespace usd_reader::path

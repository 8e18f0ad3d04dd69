#pragma once

// Primvars: an attribute "primvars:{name}" with its interpolation, element
// size and optional indices, and the value flattened through the indices.

#include "tarquen_usd_scene/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarquen_usd_scene {

/// One primvar of a prim, read at the default time.
struct UsdPrimvar {
    std::string name;  // without the "primvars:" prefix
    /// The `interpolation` metadata, "constant" when not authored.
    std::string interpolation;
    /// "primvars:{name}:indices" when authored; 64-bit entries beyond i32 fail.
    std::optional<std::vector<std::int32_t>> indices;
    /// The value before the indices are applied.
    UsdValue authored_value;
    UsdValue value;  // flattened through the indices when there are any
    /// The `elementSize` metadata, 1 when not authored.
    std::uint64_t element_size = 1;
};

/// A positive `elementSize` from its metadata value.
std::uint64_t element_size_from_value(const usd_reader::Value& value);
/// `value` expanded element by element through `indices`.
UsdValue flatten_primvar_value(const UsdValue& value, const std::vector<std::int32_t>& indices,
                               std::string_view attribute_name);
/// The name without its "primvars:" prefix.
std::string_view primvar_display_name(std::string_view name);

}  // namespace tarquen_usd_scene

#pragma once

// One parsed layer, as authored. Prim specs live in one flat list and name
// their children by index, so that no structure nests as deep as the
// namespace does: a layer of any depth is built, walked and freed without
// recursion.

#include "usd_reader/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace usd_reader {

enum class Specifier : std::uint8_t { Def, Over, Class };

/// Deepest nesting of prims (and of variants within them) that a layer or a
/// composed stage may hold. Path texts grow with the depth, so deeper input
/// would cost memory with the depth's square; it is refused, naming the file
/// and the prim.
inline constexpr std::size_t max_prim_nesting = 1000;

using Metadata = std::vector<std::pair<std::string, Value>>;

/// The entry named `key`, or null.
const Value* find_metadata(const Metadata& metadata, std::string_view key);

struct TimeSample {
    double time = 0.0;
    Value value;  // kind ValueBlock for a blocked sample
};

struct PropertySpec {
    std::string name;
    bool relationship = false;
    bool custom = false;
    bool uniform = false;
    std::string type_name;  // as declared ("color3f[]"); empty for relationships
    std::optional<Value> default_value;  // kind ValueBlock for `None`
    std::optional<std::vector<TimeSample>> time_samples;
    TextListOp targets;      // relationship targets or attribute connections
    bool has_spline = false;
    Metadata metadata;
};

struct SublayerEntry {
    std::string asset;
    double offset = 0.0;
    double scale = 1.0;
};

struct PrimSpec;

/// The variants of one variant set: each variant is a prim spec of the layer.
struct VariantSetSpec {
    std::string name;
    std::vector<std::pair<std::string, std::uint32_t>> variants;
};

struct PrimSpec {
    Specifier specifier = Specifier::Over;
    std::string name;
    std::string type_name;
    Metadata metadata;
    std::vector<PropertySpec> properties;
    std::vector<std::uint32_t> children;
    std::vector<VariantSetSpec> variant_sets;
    std::size_t line = 0;  // where the spec begins, for diagnostics

    const PropertySpec* property(std::string_view name) const;
    const VariantSetSpec* variant_set(std::string_view name) const;
};

struct Layer {
    std::string identifier;
    Metadata metadata;
    std::vector<SublayerEntry> sublayers;
    std::vector<PrimSpec> prims;  // prims[0] is the pseudo-root

    const PrimSpec& root() const { return prims.front(); }
    /// Adds `spec` as the last child of spec `parent`; false, adding nothing,
    /// when the parent already has a child of that name.
    bool add_child(std::uint32_t parent, PrimSpec spec);
    /// The child of spec `parent` named `name`, or none.
    std::optional<std::uint32_t> child(std::uint32_t parent, std::string_view name) const;
    /// The spec at an absolute prim path without variant selections, or none.
    std::optional<std::uint32_t> spec_at(std::string_view path) const;

private:
    static std::string child_key(std::uint32_t parent, std::string_view name);
    std::unordered_map<std::string, std::uint32_t> children_by_name_;
};

}  // namespace usd_reader

#pragma once

// The parts of record and enumeration reading that do not depend on the
// record type: one loop for every record, driven by a table of its fields.

#include "source.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarquen_scene_descriptor::io {

struct FieldSlot {
    std::string_view name;
    void (*read)(Source&, void* record);
    bool optional;
    bool defaulted;
};

struct RecordTable {
    /// "struct Link", "struct variant ForceOverride::Hard",
    /// "tuple variant ContactMatch::GeomPair".
    std::string expected;
    /// "struct Link with 13 elements".
    std::string length_text;
    std::vector<FieldSlot> fields;
    /// Array and byte forms only.
    bool tuple = false;
};

/// Reads the fields of `record` (already holding its defaults) in array,
/// map or byte form.
void read_record(Source& source, const RecordTable& table, void* record);

/// The variant named by the value ahead: a bare identifier, or the key of a
/// one-entry map, whose value (the payload) then follows when `in_map`.
std::size_t read_variant(Source& source, std::string_view enum_name, std::span<const std::string_view> names,
                         bool& in_map);

/// A variant carrying data given by its bare identifier: fails through
/// `source`, whose `fail` never returns.
void fail_bare_data_variant(Source& source, std::string_view variant_kind);

float to_f32(double value);

}  // namespace tarquen_scene_descriptor::io

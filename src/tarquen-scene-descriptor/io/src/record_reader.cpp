/*
 * Matches the shape of the input against a table of fields and lets each matched slot read its own
 * value, so nested records come back here through the slot's function. Arrays and bins go by
 * position and maps by key, and the two ways differ in what may be absent. For enumerations,
 * read_variant stops just before the payload and leaves that and the closing of the map to the
 * caller. Failures leave through the source, whose fail calls do not return, so the code after a
 * check relies on it having passed.
 */
#include "record_reader.hpp"

#include "vorrik_utils/narrow.hpp"

#include "msgpack_source.hpp"
#include "texts.hpp"

#include <vorrik_utils/format.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tarquen_scene_descriptor::io {
namespace {

// No table can reach this position, so it cannot be confused with a real slot.
constexpr std::size_t kNoField = std::numeric_limits<std::size_t>::max();

// The index is compared at its full 64 bits before the cast, so a huge one gives kNoField instead
// of wrapping round to a valid slot.
std::size_t field_of(const RecordTable& table, const Key& key) {
    if (key.is_index) return key.index < table.fields.size() ? static_cast<std::size_t>(key.index) : kNoField;
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        if (table.fields[i].name == key.bytes) return i;
    }
    return kNoField;
}

/// Fields from `from` on are missing from a short array or byte string.
void check_missing_elements(Source& source, const RecordTable& table, std::size_t from) {
    for (std::size_t i = from; i < table.fields.size(); ++i) {
        // Only defaulted fields may be absent by position; being optional does not help here. The
        // reported length is the position of the first required field: with four fields, two
        // elements and a default on the third, the message says 3, not 2.
        if (!table.fields[i].defaulted) source.fail(texts::invalid_length(i, table.length_text));
    }
}

}  // namespace

void read_record(Source& source, const RecordTable& table, void* record) {
    const std::size_t n = table.fields.size();
    switch (source.peek()) {
        case Tag::Array: {
            const std::size_t count = source.begin_seq();
            std::size_t i = 0;
            bool ended = false;
            for (; i < n; ++i) {
                if (!source.seq_next(i, count)) {
                    ended = true;
                    break;
                }
                table.fields[i].read(source, record);
            }
            if (ended) check_missing_elements(source, table, i);
            // Tells the source why the loop stopped. When all n fields were read, ended is false
            // and it is still to be found out whether extra elements follow.
            source.end_seq(ended, i, count);
            return;
        }
        case Tag::Bin: {
            const std::string_view bytes = source.read_bin();
            // Each byte of the bin stands for one field, so the slots read from this source and
            // not from the outer one, which has already moved past the bin.
            ByteSource elements(bytes);
            std::size_t i = 0;
            for (; i < n && i < bytes.size(); ++i) table.fields[i].read(elements, record);
            check_missing_elements(source, table, i);
            return;
        }
        case Tag::Map: {
            // A tuple variant has no field names to offer, so a map is a type error for it.
            if (table.tuple) source.invalid_type(table.expected);
            const std::size_t count = source.begin_map();
            // One bit per table position, which limits a table read in map form to 64 fields.
            std::uint64_t seen = 0;
            for (std::size_t entry = 0; source.map_next(entry, count); ++entry) {
                const Key key = source.read_key("field identifier");
                const std::size_t field = field_of(table, key);
                // Needed before skipping as well as before reading, since both start at the value.
                source.after_key();
                if (field == kNoField) {
                    // Unknown keys are passed over with their values, and repeating one is no
                    // error.
                    source.skip();
                    continue;
                }
                const std::uint64_t bit = std::uint64_t{1} << field;
                // Checked before the read, so a repeated key fails without touching the value
                // already stored.
                if (seen & bit) source.fail("duplicate field `" + std::string(table.fields[field].name) + "`");
                table.fields[field].read(source, record);
                seen |= bit;
            }
            source.end_map();
            for (std::size_t i = 0; i < n; ++i) {
                const FieldSlot& slot = table.fields[i];
                // Unlike the positional forms, a map may also leave out optional fields, which
                // then keep what the record held before the read.
                if (!(seen >> i & 1) && !slot.defaulted && !slot.optional) {
                    source.fail("missing field `" + std::string(slot.name) + "`");
                }
            }
            return;
        }
        default: source.invalid_type(table.expected);
    }
}

std::size_t read_variant(Source& source, std::string_view enum_name, std::span<const std::string_view> names,
                         bool& in_map) {
    // A byte inside a bin is refused outright, although elsewhere an integer can name a variant by
    // position.
    if (source.is_byte()) source.invalid_type("enum " + std::string(enum_name));
    in_map = source.peek() == Tag::Map;
    if (in_map) source.begin_variant_map();
    const Key key = source.read_key("variant identifier");
    std::size_t variant = names.size();
    if (key.is_index) {
        if (key.index >= names.size()) {
            // With three variants, index 3 gives "invalid value: integer `3`, expected variant
            // index 0 <= i < 3".
            source.fail(texts::invalid_value(texts::integer(key.index),
                                             "variant index 0 <= i < " + std::to_string(names.size())));
        }
        variant = static_cast<std::size_t>(key.index);
    } else {
        variant = static_cast<std::size_t>(std::find(names.begin(), names.end(), key.bytes) - names.begin());
        if (variant == names.size()) {
            // A text that is not UTF-8 gets the source's own error. Other unknown names, including
            // ones given as bytes, are made printable for the message below.
            if (key.bad_text) source.fail_utf8(key.bytes);
            source.fail("unknown variant `" + texts::lossy_utf8(key.bytes) + "`, expected " + vorrik_utils::format::variant_list(names));
        }
    }
    // Leaves the source at the payload; the caller must read that and then call end_variant_map.
    if (in_map) source.after_key();
    return variant;
}

void fail_bare_data_variant(Source& source, std::string_view variant_kind) {
    source.fail(texts::invalid_type("unit variant", variant_kind));
}

float to_f32(double value) { return vorrik_utils::narrow_f32(value); }

}  // namespace tarquen_scene_descriptor::io

#pragma once

// How a described record stands in a scene file, beside its `VORRIK_FIELDS`
// field list: the name that messages give it and which of its fields may be
// left out. Enumerations without data give their name and variant names.
//
//     VORRIK_FIELDS(Range, lower, upper)
//     constexpr RecordForm tsd_record_form(const Range*) { return {.name = "Range"}; }
//
// A tuple variant sets `variant` and `tuple`; its field names stay in memory.
// Fields of type `std::optional` may be absent from a map (unless
// `all_required`); a field named in `defaulted` (or every field, with
// `all_defaulted`) keeps the value of the default-constructed record when
// its key is absent or the array ends early; every other field is required.
//
// A record may also declare `tsd_read_check(const R&)`, returning the text
// of a broken rule or nothing; the reader runs it on every record it reads
// and fails with that text.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarquen_scene_descriptor {

struct RecordForm {
    /// "Link"; "ForceOverride::Hard" for a struct variant.
    std::string_view name;
    /// A struct variant of a data-carrying enumeration.
    bool variant = false;
    /// A tuple variant: its fields in array form only, without keys.
    bool tuple = false;
    bool all_defaulted = false;
    /// Optional fields too must be given (as null when absent).
    bool all_required = false;
    /// A one-field wrapper written as its field alone.
    bool newtype = false;
    /// Lists of small fixed-size vectors also take the packed form: one
    /// binary value of little-endian 32-bit components.
    bool packed_arrays = false;
    std::array<std::string_view, 8> defaulted{};
    /// A field kept in memory that files never hold.
    std::string_view unread{};

    constexpr bool is_defaulted(std::string_view field) const {
        if (all_defaulted) return true;
        for (auto name : defaulted) {
            if (!name.empty() && name == field) return true;
        }
        return false;
    }
};

template <std::size_t N>
struct EnumForm {
    std::string_view name;
    std::array<std::string_view, N> variants;
};

template <class R>
concept HasRecordForm = requires(const R* tag) {
    { tsd_record_form(tag) } -> std::same_as<RecordForm>;
};

template <class E>
concept HasEnumForm = requires(const E* tag) { tsd_enum_form(tag); };

template <class R>
concept HasReadCheck = requires(const R& record) {
    { tsd_read_check(record) } -> std::same_as<std::optional<std::string>>;
};

template <HasRecordForm R>
constexpr RecordForm record_form() {
    return tsd_record_form(static_cast<const R*>(nullptr));
}

template <HasEnumForm E>
constexpr auto enum_form() {
    return tsd_enum_form(static_cast<const E*>(nullptr));
}

}  // namespace tarquen_scene_descriptor

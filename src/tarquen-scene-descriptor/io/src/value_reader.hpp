/*
 * Maps a C++ type to the way it is read: read_value picks a branch at compile time, and the
 * helpers in detail call it again for elements, fields and payloads. A record goes through a table
 * built from its field description, whose slots hide the field types behind plain function
 * pointers so that read_record need not be a template. The source is shared by the whole recursion
 * and moves forward only, so each reader must consume exactly its own value. Read checks run after
 * a record's fields are in, inner records before the outer one.
 */
#pragma once

// Reading any descriptor value from a `Source`, chosen by its C++ type.
// Records come from their `VORRIK_FIELDS` description and `RecordForm`;
// included only where the readers are instantiated.

#include "mesh_array_reader.hpp"
#include "msgpack_source.hpp"
#include "record_reader.hpp"
#include "source.hpp"
#include "texts.hpp"

#include "tarquen_scene_descriptor/force.hpp"
#include "tarquen_scene_descriptor/physics.hpp"
#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"
#include "vorrik_utils/type_traits.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tarquen_scene_descriptor::io {

// Declared ahead because the helpers below and read_value call each other.
template <class T>
void read_value(Source& source, T& out);

namespace detail {

using vorrik_utils::is_optional;
using vorrik_utils::is_vector;

// Matches std::set<std::string> alone; a set of another element type would fall through to the
// static_assert in read_value.
template <class T>
struct is_text_set : std::false_type {};
template <>
struct is_text_set<std::set<std::string>> : std::true_type {};

template <class T>
using is_array = vorrik_utils::is_std_array<T>;

template <class T>
struct is_text_map : std::false_type {};
template <class V>
struct is_text_map<std::map<std::string, V>> : std::true_type {};

// Erases the types of record and field so that the function fits a FieldSlot. The pointer must
// refer to an R, which holds as long as a table is used only with the record type it was made for.
template <class R, std::size_t I>
void read_field(Source& source, void* record) {
    constexpr auto field = std::get<I>(vorrik_utils::fields::fields_of<R>());
    read_value(source, field.of(*static_cast<R*>(record)));
}

template <class R, std::size_t I>
using field_type = typename std::tuple_element_t<I, decltype(vorrik_utils::fields::fields_of<R>())>::member_type;

/// A mesh list of a record with `packed_arrays`.
template <class R, std::size_t I>
void read_packed_field(Source& source, void* record) {
    constexpr auto field = std::get<I>(vorrik_utils::fields::fields_of<R>());
    read_mesh_array(source, field.of(*static_cast<R*>(record)));
}

template <class R, std::size_t I>
constexpr auto field_reader() {
    // Both conditions count: a mesh list in a record without packed_arrays takes the ordinary
    // element by element path.
    if constexpr (record_form<R>().packed_arrays && MeshArrayField<field_type<R, I>>) {
        return &read_packed_field<R, I>;
    } else {
        return &read_field<R, I>;
    }
}

template <class R, std::size_t... I>
RecordTable make_table(std::index_sequence<I...>) {
    constexpr RecordForm form = record_form<R>();
    RecordTable table;
    table.expected = std::string(form.tuple ? "tuple variant " : form.variant ? "struct variant " : "struct ") +
                     std::string(form.name);
    table.tuple = form.tuple;
    const auto add = [&](std::string_view name, void (*read)(Source&, void*), bool optional) {
        // An unread field gets no slot, so positions after it move down by one, in arrays as well
        // as in indexed keys. Its name in a map is then skipped like an unknown key. Each slot's
        // function has its field fixed at compile time, so the shift cannot mix up fields.
        if (name != form.unread) table.fields.push_back({name, read, optional, form.is_defaulted(name)});
    };
    (add(std::get<I>(vorrik_utils::fields::fields_of<R>()).name, field_reader<R, I>(),
         is_optional<field_type<R, I>>::value && !form.all_required),
     ...);
    // Has to follow the additions, as it counts the slots actually kept and not the fields of the
    // type.
    table.length_text = texts::with_elements(table.expected, table.fields.size());
    return table;
}

template <class R>
const RecordTable& table_of() {
    // Built on first use and then shared by all reads of R; the language makes this initialization
    // safe across threads.
    static const RecordTable table = make_table<R>(std::make_index_sequence<vorrik_utils::fields::field_count<R>>());
    return table;
}

template <class T>
void read_list(Source& source, std::vector<T>& out) {
    // The list may already hold defaults, which the input replaces instead of extending.
    out.clear();
    const Tag tag = source.peek();
    if (tag == Tag::Bin) {
        const std::string_view bytes = source.read_bin();
        ByteSource elements(bytes);
        // A bin is a list with one element per byte, so three bytes become three elements.
        out.reserve(source.reservation(bytes.size(), sizeof(T)));
        for (std::size_t i = 0; i < bytes.size(); ++i) read_value(elements, out.emplace_back());
        return;
    }
    if (tag != Tag::Array) source.invalid_type("a sequence");
    const std::size_t count = source.begin_seq();
    // The unknown count is the largest std::size_t and must never reach the reservation.
    if (count != kUnknownCount) out.reserve(source.reservation(count, sizeof(T)));
    std::size_t i = 0;
    for (; source.seq_next(i, count); ++i) read_value(source, out.emplace_back());
    // The loop only stops when seq_next reports the end, hence ended is always true here.
    source.end_seq(true, i, count);
}

inline void read_text_set(Source& source, std::set<std::string>& out) {
    std::vector<std::string> names;
    read_list(source, names);
    // Goes through a list, so repeated names are accepted and collapse into one.
    out = std::set<std::string>(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
}

template <class T, std::size_t N>
void read_fixed(Source& source, std::array<T, N>& out) {
    static const std::string expected = "an array of length " + std::to_string(N);
    const Tag tag = source.peek();
    if (tag == Tag::Bin) {
        const std::string_view bytes = source.read_bin();
        if (bytes.size() < N) source.fail(texts::invalid_length(bytes.size(), expected));
        ByteSource elements(bytes);
        for (T& element : out) read_value(elements, element);
        return;
    }
    if (tag != Tag::Array) source.invalid_type(expected);
    const std::size_t count = source.begin_seq();
    for (std::size_t i = 0; i < N; ++i) {
        // Too few elements fail at the first gap: two elements for an array of three give "invalid
        // length 2, expected an array of length 3".
        if (!source.seq_next(i, count)) source.fail(texts::invalid_length(i, expected));
        read_value(source, out[i]);
    }
    // Passes false because the loop stopped at N without asking for more, which leaves it to the
    // source to reject further elements.
    source.end_seq(false, N, count);
}

template <class V>
void read_text_map(Source& source, std::map<std::string, V>& out) {
    out.clear();
    if (source.peek() != Tag::Map) source.invalid_type("a map");
    const std::size_t count = source.begin_map();
    for (std::size_t i = 0; source.map_next(i, count); ++i) {
        std::string key = source.read_string("a string");
        source.after_key();
        // A fresh value for each entry, so nothing carries over from the one before.
        V value{};
        read_value(source, value);
        // A repeated key replaces the earlier entry, whereas read_record treats a repeated field
        // as an error.
        out.insert_or_assign(std::move(key), std::move(value));
    }
    source.end_map();
}

/// The words for a variant of this kind given by its bare identifier.
template <class Alternative>
constexpr std::string_view data_variant_kind() {
    // A described record that is not marked as a variant itself is the content of a newtype
    // variant, and so is a plain wrapper.
    if constexpr (HasRecordForm<Alternative>) {
        constexpr auto form = record_form<Alternative>();
        if (form.tuple) return "tuple variant";
        return form.variant ? "struct variant" : "newtype variant";
    } else {
        return "newtype variant";
    }
}

/// An enumeration whose variants are struct or tuple variants (described
/// records marked `variant`), newtype variants (a described record, or a
/// wrapper of one `value`) or unit variants (empty structs).
template <class E>
void read_data_enum(Source& source, E& out) {
    static constexpr auto form = enum_form<E>();
    bool in_map = false;
    // The position serves both as index into form.variants and as index of the std::variant
    // alternative, so the two must keep the same order.
    const std::size_t variant = read_variant(source, form.name, form.variants, in_map);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        const auto payload = [&]<std::size_t V>(std::integral_constant<std::size_t, V>) {
            using Alternative = std::variant_alternative_t<V, decltype(out.value)>;
            // Moved in: an alternative whose members carry defaults is not
            // default-constructible in the variant's eyes.
            auto& alternative = out.value.template emplace<V>(Alternative{});
            if constexpr (HasRecordForm<Alternative>) {
                // A struct or tuple variant, or a newtype variant around a record.
                if (!in_map) fail_bare_data_variant(source, data_variant_kind<Alternative>());
                read_value(source, alternative);
            } else if constexpr (std::is_empty_v<Alternative>) {
                // A unit variant may stand as a bare name or as a map entry; only the entry has a
                // payload to consume.
                if (in_map) source.read_unit_payload();
            } else {
                if (!in_map) fail_bare_data_variant(source, data_variant_kind<Alternative>());
                read_value(source, alternative.value);
            }
        };
        ((variant == I ? payload(std::integral_constant<std::size_t, I>()) : void()), ...);
    }(std::make_index_sequence<std::variant_size_v<decltype(out.value)>>());
    // Only valid once the payload has been consumed, since it closes the map that read_variant
    // opened.
    if (in_map) source.end_variant_map();
}

template <class E>
void read_unit_enum(Source& source, E& out) {
    static constexpr auto form = enum_form<E>();
    bool in_map = false;
    // The cast takes the position in form.variants as the enumerator's value, so enumerators must
    // count up from 0 in that order.
    out = static_cast<E>(read_variant(source, form.name, form.variants, in_map));
    if (in_map) {
        source.read_unit_payload();
        source.end_variant_map();
    }
}

}  // namespace detail

// The order of the branches matters where a type could fit several: enumerations are tested before
// records, and whatever is left must have a record form or compilation stops.
template <class T>
void read_value(Source& source, T& out) {
    using namespace detail;
    if constexpr (std::is_same_v<T, bool>) {
        out = source.read_bool();
    } else if constexpr (std::is_same_v<T, float>) {
        // Read at double precision first, then narrowed, so both float types share one source
        // call.
        out = to_f32(source.read_float("f32"));
    } else if constexpr (std::is_same_v<T, double>) {
        out = source.read_float("f64");
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        // The largest value of the target type goes along as the limit, and the cast relies on the
        // source keeping to it.
        out = static_cast<std::uint8_t>(source.read_uint(0xff, "u8"));
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        out = static_cast<std::uint32_t>(source.read_uint(0xffffffffu, "u32"));
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        out = source.read_uint(~std::uint64_t{0}, "usize");
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        out = static_cast<std::int32_t>(source.read_int(INT32_MIN, INT32_MAX, "i32"));
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = source.read_string("a string");
    } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
        out = source.read_string("path string");
    } else if constexpr (is_optional<T>::value) {
        // An explicit nil clears the optional even if it held a default; a field missing from a
        // map never gets here and keeps it.
        if (source.take_nil()) {
            out.reset();
        } else {
            read_value(source, out.emplace());
        }
    } else if constexpr (is_vector<T>::value) {
        read_list(source, out);
    } else if constexpr (is_text_set<T>::value) {
        read_text_set(source, out);
    } else if constexpr (is_array<T>::value) {
        read_fixed(source, out);
    } else if constexpr (is_text_map<T>::value) {
        read_text_map(source, out);
    } else if constexpr (std::is_same_v<T, Eigen::Vector3f>) {
        read_matrix(source, out.data(), 3);
    } else if constexpr (std::is_same_v<T, Eigen::Quaternionf>) {
        read_matrix(source, out.coeffs().data(), 4);
        // With a tolerance of 0 this refuses only four exact zeros, which have no direction to
        // normalize. Any other length passes and is stored as read.
        if (out.coeffs().isZero(0.0f)) source.fail(texts::invalid_value("zero quaternion", "a unit quaternion"));
    } else if constexpr (HasEnumForm<T> && requires { out.value.index(); }) {
        // A value member with an index marks an enumeration that carries data; the others are
        // plain C++ enums.
        read_data_enum(source, out);
    } else if constexpr (HasEnumForm<T>) {
        read_unit_enum(source, out);
    } else {
        static_assert(HasRecordForm<T>, "no file form for this type");
        if constexpr (record_form<T>().newtype) {
            // A newtype has no form of its own in the file: its first field is read directly in
            // its place.
            read_value(source, std::get<0>(vorrik_utils::fields::fields_of<T>()).of(out));
        } else {
            read_record(source, table_of<T>(), &out);
        }
        if constexpr (HasReadCheck<T>) {
            // Runs on the completed value, newtypes included, so a check may compare fields with
            // each other.
            if (auto failure = tsd_read_check(out)) source.fail(*failure);
        }
    }
}

}  // namespace tarquen_scene_descriptor::io

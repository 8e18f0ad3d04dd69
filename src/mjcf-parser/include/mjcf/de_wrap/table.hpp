#pragma once

// The static field table of an MJCF record: for each field its key ("@" and
// the name for an attribute, the tag for child elements, "$text" for text),
// its member and whether it must be written. Reading, merging and default
// application derive from it in declaration order. A record declares, in the
// `mjcf` namespace after its struct:
//
//     constexpr auto mjcf_table(const Compiler*) {
//         return de_wrap::table<Compiler>("Compiler",
//                                          MJCF_FIELD(Compiler, angle, "@angle"),
//                                          MJCF_FIELD(Compiler, info, "@__info"));
//     }
//
// A `std::optional` member is absent unless written; a `std::vector` of
// records under a tag gathers every child of that tag; any other member keeps
// its initial value unless written, or fails as missing when declared with
// MJCF_REQUIRED_FIELD. A record whose table holds "@__info" captures each
// element's source location.

#include <vorrik_utils/fields.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace mjcf::de_wrap {

enum class Presence : std::uint8_t { Optional, Defaulted, Required };

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

/// A described member (its name and pointer) with the key it is read from.
template <class R, class M>
struct Field : vorrik_utils::fields::Field<R, M> {
    std::string_view key;
    Presence presence;

    constexpr const vorrik_utils::fields::Field<R, M>& described() const noexcept { return *this; }
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view key, std::string_view name, M R::*member) noexcept {
    return {{name, member}, key, is_optional_v<M> ? Presence::Optional : Presence::Defaulted};
}

template <class R, class M>
constexpr Field<R, M> required_field(std::string_view key, std::string_view name, M R::*member) noexcept {
    static_assert(!is_optional_v<M>, "an optional member is never required");
    return {{name, member}, key, Presence::Required};
}

template <class R, class... F>
struct Table {
    std::string_view name;
    std::tuple<F...> fields;
};

template <class R, class... F>
constexpr Table<R, F...> table(std::string_view name, F... fields) noexcept {
    return {name, std::tuple<F...>(fields...)};
}

template <class R>
concept Record = requires(const R* tag) { mjcf_table(tag); };

template <Record R>
constexpr auto table_of() noexcept {
    return mjcf_table(static_cast<const R*>(nullptr));
}

template <Record R>
inline constexpr std::size_t field_count_v = std::tuple_size_v<decltype(table_of<R>().fields)>;

/// Calls `fn(field, index)` for each field of R in declaration order.
template <Record R, class Fn>
constexpr void for_each_field(Fn&& fn) {
    constexpr auto fields = table_of<R>().fields;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (fn(std::get<I>(fields), std::integral_constant<std::size_t, I>{}), ...);
    }(std::make_index_sequence<field_count_v<R>>{});
}

/// The position of the field with this key, or the field count.
template <Record R>
constexpr std::size_t field_index(std::string_view key) noexcept {
    std::size_t found = field_count_v<R>;
    for_each_field<R>([&](const auto& field, auto index) {
        if (found == field_count_v<R> && field.key.size() == key.size() && field.key == key) found = index;
    });
    return found;
}

/// Whether R's elements move the current source location.
template <Record R>
inline constexpr bool captures_info_v = field_index<R>("@__info") < field_count_v<R>;

/// A keyword type: an enumeration whose codes are the positions of its words.
/// Specialised as `template <> struct Keywords<Angle> { static constexpr
/// std::array<std::string_view, 2> words{"radian", "degree"}; };`.
template <class E>
struct Keywords;

template <class E>
concept Keyword = std::is_enum_v<E> && requires { Keywords<E>::words; };

}  // namespace mjcf::de_wrap

namespace mjcf {

/// Merging and other generic record operations see the table's members.
template <de_wrap::Record R>
constexpr auto vorrik_fields_of(const R*) noexcept {
    return std::apply([](const auto&... field) { return std::make_tuple(field.described()...); },
                      de_wrap::table_of<R>().fields);
}

}  // namespace mjcf

#define MJCF_FIELD(Type, member, key) ::mjcf::de_wrap::field(key, #member, &Type::member)
#define MJCF_REQUIRED_FIELD(Type, member, key) ::mjcf::de_wrap::required_field(key, #member, &Type::member)

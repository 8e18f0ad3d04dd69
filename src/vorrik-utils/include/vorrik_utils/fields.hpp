#pragma once

// One description of a record's fields, from which readers, merging, renaming
// and bindings are derived instead of being written per record:
//
//     namespace tsd {
//     struct Site { std::string name; std::optional<float> size; int type_ = 0; };
//     VORRIK_FIELDS(Site, name, size, type_)
//     }
//
// placed after the struct in the record's namespace (found by argument-
// dependent lookup). Field names are the member names exactly as written,
// trailing underscores included, in the order given.

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vorrik_utils::fields {

/// One field of record R: its name and member pointer.
template <class R, class M>
struct Field {
    using record_type = R;
    using member_type = M;

    std::string_view name;
    M R::*member;

    constexpr M& of(R& record) const noexcept { return record.*member; }
    constexpr const M& of(const R& record) const noexcept { return record.*member; }
};

template <class R, class M>
constexpr Field<R, M> make_field(std::string_view name, M R::*member) noexcept {
    return {name, member};
}

/// A record with a `VORRIK_FIELDS` description.
template <class R>
concept Described = requires(const R* tag) { vorrik_fields_of(tag); };

/// The tuple of `Field`s of R, in declaration order.
template <Described R>
constexpr auto fields_of() noexcept {
    return vorrik_fields_of(static_cast<const R*>(nullptr));
}

template <Described R>
inline constexpr std::size_t field_count = std::tuple_size_v<decltype(fields_of<R>())>;

template <Described R>
constexpr std::array<std::string_view, field_count<R>> field_names() noexcept {
    return std::apply([](const auto&... field) { return std::array<std::string_view, field_count<R>>{field.name...}; },
                      fields_of<R>());
}

/// Calls `fn(field)` with each `Field` of R in order.
template <Described R, class Fn>
constexpr void for_each_field(Fn&& fn) {
    std::apply([&](const auto&... field) { (fn(field), ...); }, fields_of<R>());
}

/// Calls `visitor(name, member)` for each field of `record` in order; the
/// member is const when the record is.
template <class R, class Visitor>
    requires Described<std::remove_const_t<R>>
constexpr void visit_fields(R& record, Visitor&& visitor) {
    for_each_field<std::remove_const_t<R>>([&](const auto& field) { visitor(field.name, field.of(record)); });
}

namespace detail {

/// Converts to any type: stands for one more initializer than a field list
/// names.
struct AnyValue {
    template <class T>
    operator T() const;
};

template <class R, class... Members>
concept InitialisedBy = requires(Members&&... members) { R{std::forward<Members>(members)...}; };

template <class R, class... Members>
constexpr bool covers(const std::tuple<Field<R, Members>...>*) {
    return InitialisedBy<R, Members...> && !InitialisedBy<R, Members..., AnyValue>;
}

template <class R, class FieldTuple>
constexpr bool lists_every_member() {
    if constexpr (std::is_aggregate_v<R>) {
        return covers<R>(static_cast<const FieldTuple*>(nullptr));
    } else {
        return true;
    }
}

}  // namespace detail

/// Whether the field list of an aggregate R names each of its members: R is
/// built from exactly the listed member types, in order, and not from one
/// value more. A record that is no aggregate is not checked.
template <Described R>
constexpr bool covers_members() {
    return detail::lists_every_member<R, decltype(fields_of<R>())>();
}

}  // namespace vorrik_utils::fields

// Preprocessor iteration over up to 256 arguments.
#define VORRIK_FIELDS_PARENS ()
#define VORRIK_FIELDS_EXPAND(...) VORRIK_FIELDS_EXPAND4(VORRIK_FIELDS_EXPAND4(VORRIK_FIELDS_EXPAND4(VORRIK_FIELDS_EXPAND4(__VA_ARGS__))))
#define VORRIK_FIELDS_EXPAND4(...) VORRIK_FIELDS_EXPAND3(VORRIK_FIELDS_EXPAND3(VORRIK_FIELDS_EXPAND3(VORRIK_FIELDS_EXPAND3(__VA_ARGS__))))
#define VORRIK_FIELDS_EXPAND3(...) VORRIK_FIELDS_EXPAND2(VORRIK_FIELDS_EXPAND2(VORRIK_FIELDS_EXPAND2(VORRIK_FIELDS_EXPAND2(__VA_ARGS__))))
#define VORRIK_FIELDS_EXPAND2(...) VORRIK_FIELDS_EXPAND1(VORRIK_FIELDS_EXPAND1(VORRIK_FIELDS_EXPAND1(VORRIK_FIELDS_EXPAND1(__VA_ARGS__))))
#define VORRIK_FIELDS_EXPAND1(...) __VA_ARGS__
#define VORRIK_FIELDS_EACH(Type, first, ...) \
    , ::vorrik_utils::fields::make_field(#first, &Type::first) __VA_OPT__(VORRIK_FIELDS_AGAIN VORRIK_FIELDS_PARENS(Type, __VA_ARGS__))
#define VORRIK_FIELDS_AGAIN() VORRIK_FIELDS_EACH
#define VORRIK_FIELDS_FIRST(Type, first, ...) \
    ::vorrik_utils::fields::make_field(#first, &Type::first) __VA_OPT__(VORRIK_FIELDS_EXPAND(VORRIK_FIELDS_EACH(Type, __VA_ARGS__)))

/// Describes the fields of `Type`, in declaration order; a member left out
/// of the list fails to compile wherever the description is used, since
/// nothing would read, merge or rename it. The description is a template
/// (its parameter defaults to `Type`), so a unit that only includes the
/// record builds no field tuple until it walks the fields.
#define VORRIK_FIELDS(Type, ...)                                                                              \
    template <class VorrikRecord = Type>                                                                      \
    constexpr auto vorrik_fields_of(const Type*) noexcept {                                                   \
        auto fields = ::std::make_tuple(__VA_OPT__(VORRIK_FIELDS_FIRST(VorrikRecord, __VA_ARGS__)));          \
        static_assert(::vorrik_utils::fields::detail::lists_every_member<VorrikRecord, decltype(fields)>(),   \
                      "VORRIK_FIELDS(" #Type ") must list every member, in order");                           \
        return fields;                                                                                        \
    }

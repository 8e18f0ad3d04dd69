#pragma once

// Borrowing components from an `AnySet` by type: `query<T>(set)` yields one
// reference, `query<A, B, ...>(set)` a tuple of references to distinct
// components, looked up in tuple order. A `const T` element borrows shared
// (`const T&`), a plain `T` exclusive (`T&`); a set held shared answers only
// shared elements.

#include "rararerud_core/anyset.hpp"

#include "vorrik_utils/error.hpp"
#include "vorrik_utils/format.hpp"
#include "vorrik_utils/type_key.hpp"

#include <tuple>
#include <type_traits>

namespace rararerud_core::query {

/// The reference a query element borrows: `const T&` for `const T`, else `T&`.
template <class T>
using Ref = std::conditional_t<std::is_const_v<T>, const std::remove_const_t<T>&, T&>;

namespace detail {

template <class T, class... Rest>
inline constexpr bool occurs_in = (std::is_same_v<std::remove_cv_t<T>, std::remove_cv_t<Rest>> || ...);

template <class... Ts>
struct Distinct : std::true_type {};

template <class T, class... Rest>
struct Distinct<T, Rest...> : std::bool_constant<!occurs_in<T, Rest...> && Distinct<Rest...>::value> {};

template <class T>
[[noreturn]] void type_not_found() {
    vorrik_utils::panic("Type not found: {}", vorrik_utils::format::quoted(vorrik_utils::type_name<T>()));
}

template <class T, class V>
Ref<T> lookup(const anyset::AnySet<V>& set) {
    static_assert(std::is_const_v<T>, "a set held shared lends only shared references");
    const auto* found = set.template find<std::remove_const_t<T>>();
    if (found == nullptr) type_not_found<std::remove_const_t<T>>();
    return *found;
}

template <class T, class V>
Ref<T> lookup(anyset::AnySet<V>& set) {
    if constexpr (std::is_const_v<T>) {
        return lookup<T>(std::as_const(set));
    } else {
        T* found = set.template find_mut<T>();
        if (found == nullptr) type_not_found<T>();
        return *found;
    }
}

template <class... Ts, class Set>
decltype(auto) query_from(Set& set) {
    if constexpr (sizeof...(Ts) == 1) {
        return lookup<Ts...>(set);
    } else {
        // Checked before any lookup, whether or not the types are present.
        if constexpr (!Distinct<Ts...>::value) vorrik_utils::panic("Duplicate type is not allowed in query");
        // Braced initialisation evaluates the lookups in tuple order.
        return std::tuple<Ref<Ts>...>{lookup<Ts>(set)...};
    }
}

}  // namespace detail

/// One reference, or a tuple of references for two or more element types.
/// A missing element stops with "Type not found: {}"; an element type named
/// twice stops with "Duplicate type is not allowed in query".
template <class... Ts, class V>
decltype(auto) query(const anyset::AnySet<V>& set) {
    static_assert(sizeof...(Ts) >= 1);
    return detail::query_from<Ts...>(set);
}

template <class... Ts, class V>
decltype(auto) query(anyset::AnySet<V>& set) {
    static_assert(sizeof...(Ts) >= 1);
    return detail::query_from<Ts...>(set);
}

}  // namespace rararerud_core::query

#pragma once

// The values that optionals, lists, arrays, maps and variants of records
// hold, for the tools that walk whole records through their field lists.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tarquen_scene_descriptor::tools::held {

template <class T>
struct Kind {
    static constexpr bool holder = false;
};
template <class T>
struct Kind<std::optional<T>> {
    static constexpr bool holder = true;
};
template <class T, class A>
struct Kind<std::vector<T, A>> {
    static constexpr bool holder = true;
};
template <class T, std::size_t N>
struct Kind<std::array<T, N>> {
    static constexpr bool holder = true;
};
template <class K, class V, class... Rest>
struct Kind<std::map<K, V, Rest...>> {
    static constexpr bool holder = true;
    static constexpr bool map = true;
};
template <class K, class V, class... Rest>
struct Kind<std::unordered_map<K, V, Rest...>> {
    static constexpr bool holder = true;
    static constexpr bool map = true;
};
template <class... Ts>
struct Kind<std::variant<Ts...>> {
    static constexpr bool holder = true;
    static constexpr bool variant = true;
};

/// An optional, list, array, map or variant.
template <class T>
concept Holder = Kind<std::remove_const_t<T>>::holder;

/// Calls `fn` with each value `holder` holds: the value of a present
/// optional, the elements of a list, the values of a map (keys stay), the
/// active alternative of a variant.
template <Holder T, class Fn>
void for_each_held(T& holder, Fn&& fn) {
    using K = Kind<std::remove_const_t<T>>;
    if constexpr (requires { K::variant; }) {
        std::visit(fn, holder);
    } else if constexpr (requires { K::map; }) {
        for (auto& entry : holder) fn(entry.second);
    } else if constexpr (requires { holder.has_value(); }) {
        if (holder) fn(*holder);
    } else {
        for (auto& item : holder) fn(item);
    }
}

}  // namespace tarquen_scene_descriptor::tools::held

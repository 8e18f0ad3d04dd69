#pragma once

// Field-by-field equality of descriptor records, whose vectors and
// quaternions have no `==` of their own: two assets of one name from two
// scene files are one asset only when they are the same.

#include "vorrik_utils/fields.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace tarquen_scene_descriptor::tools::same {

inline bool same(const Eigen::Quaternionf& a, const Eigen::Quaternionf& b) { return a.coeffs() == b.coeffs(); }
template <class T>
bool same(const T& a, const T& b);
template <class T>
bool same(const std::optional<T>& a, const std::optional<T>& b);
template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b);
template <class K, class V>
bool same(const std::map<K, V>& a, const std::map<K, V>& b);
template <class... T>
bool same(const std::variant<T...>& a, const std::variant<T...>& b);

template <class T>
bool same(const std::optional<T>& a, const std::optional<T>& b) {
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

template <class K, class V>
bool same(const std::map<K, V>& a, const std::map<K, V>& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || !same(i->second, j->second)) return false;
    }
    return true;
}

template <class... T>
bool same(const std::variant<T...>& a, const std::variant<T...>& b) {
    if (a.index() != b.index()) return false;
    return std::visit([&](const auto& x) { return same(x, std::get<std::decay_t<decltype(x)>>(b)); }, a);
}

template <class T>
bool same(const T& a, const T& b) {
    if constexpr (requires { a.value.index(); }) {
        return same(a.value, b.value);
    } else if constexpr (vorrik_utils::fields::Described<T>) {
        bool equal = true;
        vorrik_utils::fields::for_each_field<T>([&](const auto& field) { equal = equal && same(field.of(a), field.of(b)); });
        return equal;
    } else {
        return a == b;
    }
}

}  // namespace tarquen_scene_descriptor::tools::same

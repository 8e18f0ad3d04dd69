#pragma once

// Field-by-field equality of descriptor records, whose vectors and
// quaternions have no `==` of their own: two assets of one name from two
// scene files are one asset only when they are the same.

#include "tarquen_scene_descriptor/declarations.hpp"
#include "vorrik_utils/fields.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstddef>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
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

/// Fields in order, stopping at the first that differs.
template <class T, std::size_t... I>
bool same_fields(const T& a, const T& b, std::index_sequence<I...>) {
    constexpr auto fields = vorrik_utils::fields::fields_of<T>();
    return (same(std::get<I>(fields).of(a), std::get<I>(fields).of(b)) && ...);
}

template <class T>
bool same(const T& a, const T& b) {
    if constexpr (requires { a.value.index(); }) {
        return same(a.value, b.value);
    } else if constexpr (vorrik_utils::fields::Described<T>) {
        return same_fields(a, b, std::make_index_sequence<vorrik_utils::fields::field_count<T>>());
    } else {
        return a == b;
    }
}

// Compiled once, in the library, for the records callers compare whole:
// the world and its link tree in one unit, settings and assets in another.
#define TSD_SAME_TREE(X)                                                                                     \
    X(World) X(multibody::Hierarchy) X(multibody::Body) X(multibody::Link) X(multibody::Joint)               \
    X(multibody::geom::Geometry) X(physics::Inertia) X(others::CompileOptions)
#define TSD_SAME_ASSETS(X)                                                                                   \
    X(visual::Visual) X(visual::Light) X(visual::GaussianSplat) X(visual::Material) X(visual::Texture)       \
    X(visual::GaussianCloudSpec) X(assets::AssetSpecs) X(assets::MeshAsset) X(assets::MeshTransform)         \
    X(assets::HFieldSource)
#define TSD_SAME_ELSEWHERE(T) extern template bool same<T>(const T&, const T&);
TSD_SAME_TREE(TSD_SAME_ELSEWHERE)
TSD_SAME_ASSETS(TSD_SAME_ELSEWHERE)
#undef TSD_SAME_ELSEWHERE

}  // namespace tarquen_scene_descriptor::tools::same

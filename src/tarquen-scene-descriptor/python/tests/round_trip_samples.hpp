#pragma once

// Samples away from the defaults and a field-by-field comparison for every
// record and enumeration a World can hold, and one type's round trip
// through its Python storage. Each is compiled once, for the records of one
// group, in the `round_trip_samples_*.cpp` unit of that group; the others
// see it declared only.

#include "tarquen_scene_descriptor/python/classes.hpp"

#include <string>
#include <vector>

namespace tarquen_scene_descriptor::pybindings::round_trip {

/// How deep lists and optionals are filled: a link holds links.
constexpr int kDepth = 2;

template <class T>
T sample(int k, int depth);

template <class M>
void sample_at(void* member, int k, int depth) {
    *static_cast<M*>(member) = sample<M>(k, depth);
}

/// A record's fields are filled through one function per field type, not
/// through code written for each field.
template <class T>
T sample_fields(int k, int depth) {
    static constexpr auto fill = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<void (*)(void*, int, int), sizeof...(I)>{&sample_at<member_type_t<T, I>>...};
    }(std::make_index_sequence<vorrik_utils::fields::field_count<T>>());
    T out{};
    const auto members = field_addresses(out);
    for (std::size_t i = 0; i < members.size(); ++i) fill[i](members[i], k + static_cast<int>(i), depth);
    return out;
}

/// A value away from the default; `k` varies numbers and picks the variant
/// of a data enumeration.
template <class T>
T sample(int k, int depth) {
    if constexpr (std::is_same_v<T, bool>) {
        return k % 2 == 0;
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(0.25 + k);
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(3 + k);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return "name" + std::to_string(k);
    } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
        return "meshes/part" + std::to_string(k) + ".stl";
    } else if constexpr (std::is_same_v<T, visual::Color>) {
        return {{0.25f, 0.5f, 0.75f, 1.0f}};
    } else if constexpr (std::is_same_v<T, Eigen::Quaternionf>) {
        // Of unit length exactly, so normalising on read keeps it.
        return {0.5f, -0.5f, 0.5f, -0.5f};
    } else if constexpr (requires { T::RowsAtCompileTime; }) {
        return T::LinSpaced(static_cast<float>(k), static_cast<float>(k + T::RowsAtCompileTime));
    } else if constexpr (is_optional<T>::value) {
        if (depth >= kDepth) return std::nullopt;
        return sample<typename T::value_type>(k, depth + 1);
    } else if constexpr (requires { typename T::mapped_type; }) {
        if (depth >= kDepth) return {};
        return {{"key" + std::to_string(k), sample<typename T::mapped_type>(k, depth + 1)}};
    } else if constexpr (requires { typename T::key_type; }) {
        return {"a", "b" + std::to_string(k)};
    } else if constexpr (requires(T t) { t.resize(1); }) {
        if (depth >= kDepth) return {};
        return {sample<typename T::value_type>(k, depth + 1), sample<typename T::value_type>(k + 1, depth + 1)};
    } else if constexpr (is_list<T>::value) {
        T out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = sample<typename T::value_type>(k + static_cast<int>(i), depth);
        return out;
    } else if constexpr (is_data_enum<T>) {
        constexpr std::size_t n = std::variant_size_v<decltype(T{}.value)>;
        T out{};
        [&]<std::size_t... V>(std::index_sequence<V...>) {
            ((static_cast<std::size_t>(k) % n == V
                  ? void(out.value.template emplace<V>(sample<std::variant_alternative_t<V, decltype(T{}.value)>>(k, depth)))
                  : void()),
             ...);
        }(std::make_index_sequence<n>());
        return out;
    } else if constexpr (is_unit_enum<T>) {
        return static_cast<T>(enum_form<T>().variants.size() - 1 - static_cast<std::size_t>(k) % enum_form<T>().variants.size());
    } else if constexpr (HasRecordForm<T>) {
        return sample_fields<T>(k, depth);
    } else if constexpr (std::is_empty_v<T>) {
        return T{};
    } else {
        T out{};
        out.value = sample<std::decay_t<decltype(out.value)>>(k, depth);
        return out;
    }
}

template <class T>
bool same(const T& a, const T& b);

template <class M>
bool same_at(void* a, void* b) {
    return same(*static_cast<const M*>(a), *static_cast<const M*>(b));
}

template <class T>
bool same_fields(const T& a, const T& b) {
    static constexpr auto compare = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<bool (*)(void*, void*), sizeof...(I)>{&same_at<member_type_t<T, I>>...};
    }(std::make_index_sequence<vorrik_utils::fields::field_count<T>>());
    const auto left = field_addresses(const_cast<T&>(a));
    const auto right = field_addresses(const_cast<T&>(b));
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (!compare[i](left[i], right[i])) return false;
    }
    return true;
}

/// Equal field by field, as the records' own description reads them.
template <class T>
bool same(const T& a, const T& b) {
    if constexpr (is_optional<T>::value) {
        return a.has_value() == b.has_value() && (!a || same(*a, *b));
    } else if constexpr (requires { typename T::mapped_type; }) {
        if (a.size() != b.size()) return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
            if (i->first != j->first || !same(i->second, j->second)) return false;
        }
        return true;
    } else if constexpr (requires { typename T::key_type; }) {
        return a == b;
    } else if constexpr (is_list<T>::value) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same(a[i], b[i])) return false;
        }
        return true;
    } else if constexpr (requires { T::RowsAtCompileTime; }) {
        return a == b;
    } else if constexpr (std::is_same_v<T, Eigen::Quaternionf>) {
        return a.coeffs() == b.coeffs();
    } else if constexpr (std::is_same_v<T, visual::Color>) {
        return a.rgba == b.rgba;
    } else if constexpr (is_data_enum<T>) {
        return a.value.index() == b.value.index() &&
               std::visit([&](const auto& x) { return same(x, std::get<std::decay_t<decltype(x)>>(b.value)); }, a.value);
    } else if constexpr (HasRecordForm<T> && !HasEnumForm<T>) {
        return same_fields(a, b);
    } else if constexpr (std::is_empty_v<T>) {
        return true;
    } else if constexpr (requires { a.value; } && !std::is_enum_v<T>) {
        return same(a.value, b.value);
    } else {
        return a == b;
    }
}

template <class T>
std::string name_of() {
    if constexpr (HasEnumForm<T>) {
        return std::string(enum_form<T>().name);
    } else {
        return std::string(record_form<T>().name);
    }
}

/// The samples of T (its default and six more, which reach each variant of
/// the enumerations of up to six) that come back changed from Python
/// storage, by name.
template <class T>
std::vector<std::string> round_trip_changes() {
    std::vector<std::string> changed;
    for (int k = -1; k < 6; ++k) {
        const T value = k < 0 ? T{} : sample<T>(k, 0);
        T back{};
        FieldConversions<T>::from_storage(FieldConversions<T>::into_storage(&value), &back);
        if (!same(back, value)) changed.push_back(name_of<T>() + (k < 0 ? " (default)" : " (sample " + std::to_string(k) + ")"));
    }
    return changed;
}

/// A type's samples, comparison and round trip compiled in its group's unit.
#define TSD_ROUND_TRIP_ELSEWHERE(T)                           \
    extern template T sample<T>(int, int);                    \
    extern template bool same<T>(const T&, const T&);         \
    extern template std::vector<std::string> round_trip_changes<T>();
/// A type's samples, comparison and round trip compiled here.
#define TSD_ROUND_TRIP_HERE(T)                         \
    template T sample<T>(int, int);                    \
    template bool same<T>(const T&, const T&);         \
    template std::vector<std::string> round_trip_changes<T>();
TSD_DRAFT_ALL(TSD_ROUND_TRIP_ELSEWHERE, TSD_ROUND_TRIP_ELSEWHERE)

}  // namespace tarquen_scene_descriptor::pybindings::round_trip

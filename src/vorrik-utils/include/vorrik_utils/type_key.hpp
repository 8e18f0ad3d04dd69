#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>

namespace vorrik_utils {

namespace detail {

template <class T>
constexpr auto raw_type_name() {
    return std::string_view(__PRETTY_FUNCTION__);
}

std::size_t next_type_index() noexcept;

}  // namespace detail

/// A type whose fixed full name cannot be spelt in C++ (a namespace that is
/// a keyword) states it as `static constexpr std::string_view kTypeName`.
template <class T>
concept NamedType = requires {
    { T::kTypeName } -> std::convertible_to<std::string_view>;
};

/// The full C++ name of T (namespaces and template arguments included), as
/// failure messages show it, e.g. "rararerud_core::model::options::Options";
/// for a `NamedType`, the name it states.
template <class T>
constexpr std::string_view type_name() {
    if constexpr (NamedType<T>) return T::kTypeName;
    constexpr std::string_view raw = detail::raw_type_name<T>();
    constexpr std::string_view prefix = "T = ";
    constexpr std::size_t start = raw.find(prefix) + prefix.size();
    constexpr std::size_t end = raw.find_first_of(";]", start);
    return raw.substr(start, end - start);
}

/// Identity of one concrete type: a dense index (assigned once per type, in
/// first-use order) for array-indexed lookups, and the type's full name.
struct TypeKey {
    std::size_t index;
    std::string_view name;

    friend bool operator==(const TypeKey& a, const TypeKey& b) { return a.index == b.index; }
    friend auto operator<=>(const TypeKey& a, const TypeKey& b) { return a.index <=> b.index; }
};

/// The dense index of T; constant for the life of the process.
template <class T>
std::size_t type_index() noexcept {
    static const std::size_t index = detail::next_type_index();
    return index;
}

template <class T>
TypeKey type_key() noexcept {
    return TypeKey{type_index<T>(), type_name<T>()};
}

}  // namespace vorrik_utils

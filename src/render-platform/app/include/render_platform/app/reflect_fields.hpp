#pragma once

// Building blocks of the reflection of plain records: a record's fields by
// name, a missing one taking the record's default, and small vectors as
// records of their lanes `x`, `y`, `z`, `w`.
//
//   constexpr std::tuple kFields{Field{"radius", &Settings::radius}, Field{"count", &Settings::count}};
//   DynamicValue dynamic = record_to_dynamic(info().type_path, settings, kFields);
//   std::optional<Settings> back = record_from_dynamic(dynamic, info(), kFields);

#include <render_platform/app/dynamic_value.hpp>
#include <render_platform/app/reflect.hpp>

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace render_platform::app {

/// Whether `value` is a record standing for `type` (or for no type in particular).
inline bool is_record_of(const DynamicValue& value, const TypeInfo& type) {
    return value.kind() == ValueKind::Struct && (value.type_path().empty() || value.type_path() == type.type_path);
}

/// A record's field by name: nothing when it is missing, the field when it
/// builds, and `wrong` set when it is there but does not.
template <class T, class Build>
std::optional<T> field_of(const DynamicValue& record, std::string_view name, bool& wrong, Build build) {
    const DynamicValue* field = record.field(name);
    if (field == nullptr) return std::nullopt;
    std::optional<T> built = build(*field);
    if (!built) wrong = true;
    return built;
}

template <class T>
struct is_eigen_vector : std::false_type {};
template <class Scalar, int N>
struct is_eigen_vector<Eigen::Matrix<Scalar, N, 1>> : std::true_type {};

/// The dynamic form of a field: u32 and i32 as integers, f32 as a float, a
/// small vector as a record of its lanes.
template <class T>
DynamicValue field_to_dynamic(const T& value) {
    if constexpr (std::is_same_v<T, float>) {
        return DynamicValue::floating(value);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return DynamicValue::unsigned_int(value);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return DynamicValue::signed_int(value);
    } else {
        static_assert(is_eigen_vector<T>::value && T::RowsAtCompileTime <= 4, "no dynamic form for this field type");
        constexpr std::array<std::string_view, 4> kLanes{"x", "y", "z", "w"};
        std::vector<DynamicField> lanes;
        for (int i = 0; i < T::RowsAtCompileTime; ++i) lanes.push_back(DynamicField{std::string(kLanes[i]), field_to_dynamic(value[i])});
        return DynamicValue::record("", std::move(lanes));
    }
}

/// The field back from its dynamic form; nothing for another kind or an
/// integer out of range. A vector's missing lanes are 0.
template <class T>
std::optional<T> field_from_dynamic(const DynamicValue& value) {
    if constexpr (std::is_same_v<T, float>) {
        return value.as_float();
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        const std::optional<std::uint64_t> wide = value.as_unsigned();
        if (!wide || *wide > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return static_cast<std::uint32_t>(*wide);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        const std::optional<std::int64_t> wide = value.as_signed();
        if (!wide || *wide < std::numeric_limits<std::int32_t>::min() || *wide > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
        return static_cast<std::int32_t>(*wide);
    } else {
        static_assert(is_eigen_vector<T>::value && T::RowsAtCompileTime <= 4, "no dynamic form for this field type");
        using Scalar = typename T::Scalar;
        if (value.kind() != ValueKind::Struct) return std::nullopt;
        constexpr std::array<std::string_view, 4> kLanes{"x", "y", "z", "w"};
        T built = T::Zero();
        bool wrong = false;
        for (int i = 0; i < T::RowsAtCompileTime; ++i) {
            if (const std::optional<Scalar> lane = field_of<Scalar>(value, kLanes[i], wrong, field_from_dynamic<Scalar>)) built[i] = *lane;
        }
        if (wrong) return std::nullopt;
        return built;
    }
}

/// A named member of a record.
template <class Record, class T>
struct Field {
    std::string_view name;
    T Record::*member;
};

/// The names of `fields`, in order.
template <class Record, class... T>
std::vector<std::string> field_names(const std::tuple<Field<Record, T>...>& fields) {
    return std::apply([](const auto&... field) { return std::vector<std::string>{std::string(field.name)...}; }, fields);
}

template <class Record, class... T>
DynamicValue record_to_dynamic(std::string type_path, const Record& value, const std::tuple<Field<Record, T>...>& fields) {
    return std::apply(
        [&](const auto&... field) {
            return DynamicValue::record(std::move(type_path), {DynamicField{std::string(field.name), field_to_dynamic(value.*field.member)}...});
        },
        fields);
}

/// The record a dynamic record of `type` stands for: each missing field
/// takes its default; nothing when a field is of another kind.
template <class Record, class... T>
std::optional<Record> record_from_dynamic(const DynamicValue& value, const TypeInfo& type, const std::tuple<Field<Record, T>...>& fields) {
    if (!is_record_of(value, type)) return std::nullopt;
    Record built{};
    bool wrong = false;
    std::apply(
        [&](const auto&... field) {
            const auto take = [&](const auto& one) {
                using Value = std::remove_cvref_t<decltype(built.*one.member)>;
                if (std::optional<Value> got = field_of<Value>(value, one.name, wrong, field_from_dynamic<Value>)) built.*one.member = *got;
            };
            (take(field), ...);
        },
        fields);
    if (wrong) return std::nullopt;
    return built;
}

}  // namespace render_platform::app

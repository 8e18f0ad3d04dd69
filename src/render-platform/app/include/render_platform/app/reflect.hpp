#pragma once

// Reflection: a type describes itself (`TypeInfo`) and converts its values
// to and from `DynamicValue` through a specialisation of `Reflect<T>`:
//
//   template <> struct Reflect<MyRecord> {
//       static const TypeInfo& info();
//       static DynamicValue to_dynamic(const MyRecord&);
//       static std::optional<MyRecord> from_dynamic(const DynamicValue&);  // nothing on a wrong shape
//   };
//
// Records whose fields are all booleans (markers included) derive from
// `BoolRecordReflect` instead of writing the three by hand. The type path is
// the type's full C++ name.

#include <render_platform/app/dynamic_value.hpp>

#include <vorrik_utils/type_key.hpp>

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace render_platform::app {

template <class T>
struct Reflect;

enum class TypeKind : std::uint8_t { Struct, Enum };

/// One enumeration case.
struct VariantInfo {
    std::string name;
    VariantKind kind = VariantKind::Unit;
    /// Field names of a struct-like case; empty names for positional ones.
    std::vector<std::string> fields;
    std::string doc;
};

struct TypeInfo {
    std::string type_path;
    TypeKind kind = TypeKind::Struct;
    /// Field names of a record.
    std::vector<std::string> fields;
    /// Cases of an enumeration, in order (the order is the variant index).
    std::vector<VariantInfo> variants;
    std::string doc;

    /// The last segment of the type path.
    std::string_view short_name() const noexcept;
    /// The first segment of the type path (the top-level module).
    std::string_view module_name() const noexcept;
    std::optional<std::size_t> variant_index(std::string_view name) const noexcept;
};

template <class T>
concept Reflectable = requires(const T& value, const DynamicValue& dynamic) {
    { Reflect<T>::info() } -> std::convertible_to<const TypeInfo&>;
    { Reflect<T>::to_dynamic(value) } -> std::same_as<DynamicValue>;
    { Reflect<T>::from_dynamic(dynamic) } -> std::same_as<std::optional<T>>;
};

/// Applies `patch` to `target` by the rules of `DynamicValue::apply`; the
/// result must build a T. Throws `ApplyError` and leaves `target` as it
/// was otherwise.
template <Reflectable T>
void apply_reflected(T& target, const DynamicValue& patch) {
    DynamicValue patched = Reflect<T>::to_dynamic(target);
    patched.apply(patch);
    std::optional<T> built = Reflect<T>::from_dynamic(patched);
    if (!built) {
        throw ApplyError(fmt::format("the applied value does not build a `{}`", Reflect<T>::info().type_path));
    }
    target = std::move(*built);
}

/// A field of a boolean record.
template <class T>
struct BoolField {
    std::string_view name;
    bool T::*member;
};

/// Reflection of a record whose fields are all booleans (none for a
/// marker). The specialisation states `kFields` (an array of `BoolField<T>`)
/// and `kDoc`.
template <class T>
struct BoolRecordReflect {
    static const TypeInfo& info() {
        static const TypeInfo type = [] {
            TypeInfo made{std::string(vorrik_utils::type_name<T>()), TypeKind::Struct, {}, {},
                          std::string(Reflect<T>::kDoc)};
            for (const BoolField<T>& field : Reflect<T>::kFields) made.fields.emplace_back(field.name);
            return made;
        }();
        return type;
    }

    static DynamicValue to_dynamic(const T& value) {
        std::vector<DynamicField> fields;
        for (const BoolField<T>& field : Reflect<T>::kFields) {
            fields.push_back(DynamicField{std::string(field.name), DynamicValue::boolean(value.*field.member)});
        }
        return DynamicValue::record(info().type_path, std::move(fields));
    }

    static std::optional<T> from_dynamic(const DynamicValue& value) {
        if (value.kind() != ValueKind::Struct || value.field_len() != Reflect<T>::kFields.size()) return std::nullopt;
        if (!value.type_path().empty() && value.type_path() != info().type_path) return std::nullopt;
        T built{};
        for (const BoolField<T>& field : Reflect<T>::kFields) {
            const DynamicValue* stored = value.field(field.name);
            const std::optional<bool> flag = stored == nullptr ? std::nullopt : stored->as_bool();
            if (!flag) return std::nullopt;
            built.*field.member = *flag;
        }
        return built;
    }
};

}  // namespace render_platform::app

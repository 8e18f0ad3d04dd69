#pragma once

// A value of a reflected type with its type erased: scalars (booleans,
// unsigned and signed integers, 32-bit floats, entities), optionals,
// records with named fields and enumeration cases with unit, positional or
// named fields. Reflection turns typed values into these and back (see
// reflect.hpp); applying one value over another patches it field by field.

#include <render_platform/app/entity.hpp>

#include <vorrik_utils/error.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace render_platform::app {

enum class ValueKind : std::uint8_t { Bool, Unsigned, Entity, Option, Struct, Enum, Float, Signed };

/// How an enumeration case holds its fields.
enum class VariantKind : std::uint8_t { Unit, Tuple, Struct };

/// A dynamic value does not fit the value it is applied to or built into.
class ApplyError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

struct DynamicField;

class DynamicValue {
public:
    static DynamicValue boolean(bool value);
    static DynamicValue unsigned_int(std::uint64_t value);
    static DynamicValue signed_int(std::int64_t value);
    static DynamicValue floating(float value);
    static DynamicValue entity(Entity value);
    static DynamicValue none();
    static DynamicValue some(DynamicValue value);
    static DynamicValue optional_entity(std::optional<Entity> value);
    /// A record; `type_path` may be empty for a value built by hand.
    static DynamicValue record(std::string type_path, std::vector<DynamicField> fields);
    /// One case of an enumeration. Positional fields have empty names.
    static DynamicValue variant(std::string type_path, std::string variant_name, VariantKind kind,
                                std::vector<DynamicField> fields);

    ValueKind kind() const noexcept { return kind_; }
    /// The type the value stands for; empty when built without one.
    const std::string& type_path() const noexcept { return type_path_; }

    std::optional<bool> as_bool() const noexcept;
    std::optional<std::uint64_t> as_unsigned() const noexcept;
    std::optional<std::int64_t> as_signed() const noexcept;
    std::optional<float> as_float() const noexcept;
    std::optional<Entity> as_entity() const noexcept;
    /// An `Option` holding an entity (outer empty when the shape differs).
    std::optional<std::optional<Entity>> as_optional_entity() const;

    /// The `Option`'s value, nullptr for none (and for other kinds).
    const DynamicValue* some_value() const noexcept;

    // Enumeration cases.
    const std::string& variant_name() const noexcept { return variant_name_; }
    VariantKind variant_kind() const noexcept { return variant_kind_; }

    // Fields of records and enumeration cases.
    std::size_t field_len() const noexcept { return fields_.size(); }
    const DynamicValue* field(std::string_view name) const noexcept;
    const DynamicValue* field_at(std::size_t position) const noexcept;
    /// The position of the named field; nothing for positional ones.
    std::optional<std::size_t> index_of(std::string_view name) const noexcept;

    /// Patches this value with `patch` by the standard rules: scalars and
    /// optionals are replaced when the kinds match; a record takes each of
    /// the patch's fields by name; an enumeration of the same case takes
    /// the patch's fields by name or position, and of another case becomes
    /// the patch. Throws `ApplyError` and changes nothing on a mismatch.
    void apply(const DynamicValue& patch);

    friend bool operator==(const DynamicValue&, const DynamicValue&);

private:
    DynamicValue() = default;
    void apply_checked(const DynamicValue& patch, std::string_view path);

    ValueKind kind_ = ValueKind::Option;
    std::variant<std::monostate, bool, std::uint64_t, Entity, float, std::int64_t> scalar_;
    std::string type_path_;
    std::string variant_name_;
    VariantKind variant_kind_ = VariantKind::Unit;
    std::vector<std::string> names_;
    std::vector<DynamicValue> fields_;
};

/// A named (struct-like) or unnamed (positional) field.
struct DynamicField {
    std::string name;
    DynamicValue value;
};

}  // namespace render_platform::app

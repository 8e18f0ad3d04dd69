/*
 * Holds values whose type is known only at run time, and patches one with another. Scalars sit in
 * `scalar_`; options, structs and enums keep their contents in `fields_`, with `names_` parallel
 * to it, so both must grow together. The static functions build values, the accessors answer empty
 * or null on a wrong kind, and `apply` merges a patch into a value or throws and leaves it as it
 * was.
 */
#include <render_platform/app/dynamic_value.hpp>

#include <fmt/format.h>

#include <utility>

namespace render_platform::app {

namespace {

std::string_view kind_name(ValueKind kind) {
    switch (kind) {
        case ValueKind::Bool: return "bool";
        case ValueKind::Unsigned: return "unsigned integer";
        case ValueKind::Entity: return "entity";
        case ValueKind::Option: return "option";
        case ValueKind::Struct: return "struct";
        case ValueKind::Enum: return "enum";
        case ValueKind::Float: return "float";
        case ValueKind::Signed: return "signed integer";
    }
    return "value";
}

// Extends the path shown in errors, using the position for unnamed fields: "a" with field "x"
// gives "a.x", and with an unnamed third field "a.2".
std::string nested(std::string_view path, std::string_view field, std::size_t position) {
    const std::string step = field.empty() ? fmt::format("{}", position) : std::string(field);
    return path.empty() ? step : fmt::format("{}.{}", path, step);
}

}  // namespace

DynamicValue DynamicValue::boolean(bool value) {
    DynamicValue out;
    out.kind_ = ValueKind::Bool;
    out.scalar_ = value;
    return out;
}

DynamicValue DynamicValue::unsigned_int(std::uint64_t value) {
    DynamicValue out;
    out.kind_ = ValueKind::Unsigned;
    out.scalar_ = value;
    return out;
}

DynamicValue DynamicValue::signed_int(std::int64_t value) {
    DynamicValue out;
    out.kind_ = ValueKind::Signed;
    out.scalar_ = value;
    return out;
}

DynamicValue DynamicValue::floating(float value) {
    DynamicValue out;
    out.kind_ = ValueKind::Float;
    out.scalar_ = value;
    return out;
}

DynamicValue DynamicValue::entity(Entity value) {
    DynamicValue out;
    out.kind_ = ValueKind::Entity;
    out.scalar_ = value;
    return out;
}

// A default value already is an empty option, which `some` builds on as well.
DynamicValue DynamicValue::none() { return DynamicValue(); }

DynamicValue DynamicValue::some(DynamicValue value) {
    DynamicValue out;
    out.fields_.push_back(std::move(value));
    // The payload has no name, but an empty one is added to keep `names_` as long as `fields_`.
    out.names_.emplace_back();
    return out;
}

DynamicValue DynamicValue::optional_entity(std::optional<Entity> value) {
    return value ? some(entity(*value)) : none();
}

// Unnamed fields are allowed; they can be reached by position but not by name.
DynamicValue DynamicValue::record(std::string type_path, std::vector<DynamicField> fields) {
    DynamicValue out;
    out.kind_ = ValueKind::Struct;
    out.type_path_ = std::move(type_path);
    for (DynamicField& field : fields) {
        out.names_.push_back(std::move(field.name));
        out.fields_.push_back(std::move(field.value));
    }
    return out;
}

DynamicValue DynamicValue::variant(std::string type_path, std::string variant_name, VariantKind kind,
                                   std::vector<DynamicField> fields) {
    // Shares the field layout of a struct, so only the kind and the variant's details differ.
    DynamicValue out = record(std::move(type_path), std::move(fields));
    out.kind_ = ValueKind::Enum;
    out.variant_name_ = std::move(variant_name);
    out.variant_kind_ = kind;
    return out;
}

std::optional<bool> DynamicValue::as_bool() const noexcept {
    if (const bool* value = std::get_if<bool>(&scalar_)) return *value;
    return std::nullopt;
}

// Matches the stored type exactly without converting: a value made by `signed_int` gives nothing
// here, even if it is positive.
std::optional<std::uint64_t> DynamicValue::as_unsigned() const noexcept {
    if (const std::uint64_t* value = std::get_if<std::uint64_t>(&scalar_)) return *value;
    return std::nullopt;
}

std::optional<std::int64_t> DynamicValue::as_signed() const noexcept {
    if (const std::int64_t* value = std::get_if<std::int64_t>(&scalar_)) return *value;
    return std::nullopt;
}

std::optional<float> DynamicValue::as_float() const noexcept {
    if (const float* value = std::get_if<float>(&scalar_)) return *value;
    return std::nullopt;
}

std::optional<Entity> DynamicValue::as_entity() const noexcept {
    if (const Entity* value = std::get_if<Entity>(&scalar_)) return *value;
    return std::nullopt;
}

// The outer optional tells whether this is an optional entity at all, the inner one whether it
// holds an entity. `none()` gives an engaged outer with an empty inner; an option holding a bool
// gives an empty outer.
std::optional<std::optional<Entity>> DynamicValue::as_optional_entity() const {
    if (kind_ != ValueKind::Option) return std::nullopt;
    const DynamicValue* inner = some_value();
    if (inner == nullptr) return std::optional<Entity>();
    const std::optional<Entity> entity = inner->as_entity();
    if (!entity) return std::nullopt;
    return std::optional<Entity>(*entity);
}

const DynamicValue* DynamicValue::some_value() const noexcept {
    return kind_ == ValueKind::Option && !fields_.empty() ? &fields_.front() : nullptr;
}

const DynamicValue* DynamicValue::field(std::string_view name) const noexcept {
    const std::optional<std::size_t> position = index_of(name);
    return position ? &fields_[*position] : nullptr;
}

const DynamicValue* DynamicValue::field_at(std::size_t position) const noexcept {
    // An option keeps its payload in `fields_` too, but it is reachable only through `some_value`.
    if (kind_ != ValueKind::Struct && kind_ != ValueKind::Enum) return nullptr;
    return position < fields_.size() ? &fields_[position] : nullptr;
}

std::optional<std::size_t> DynamicValue::index_of(std::string_view name) const noexcept {
    // An empty name would otherwise match the first unnamed field. If names repeat, the first one
    // is found.
    if (name.empty() || (kind_ != ValueKind::Struct && kind_ != ValueKind::Enum)) return std::nullopt;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) return i;
    }
    return std::nullopt;
}

// The copy also allows `patch` to be this value or a part of it, as `patch` is not changed while
// it is read.
void DynamicValue::apply(const DynamicValue& patch) {
    // Patch a copy so that a mismatch deep inside leaves this value whole.
    DynamicValue patched = *this;
    patched.apply_checked(patch, "");
    *this = std::move(patched);
}

// Merges in place and may throw halfway, after earlier fields have changed, so it should be
// reached through `apply`. `path` names the spot for error messages and is empty at the top.
void DynamicValue::apply_checked(const DynamicValue& patch, std::string_view path) {
    const auto mismatch = [&] {
        return ApplyError(fmt::format("attempted to apply a value of kind {} to a value of kind {}{}{}",
                                      kind_name(patch.kind_), kind_name(kind_), path.empty() ? "" : " at ", path));
    };
    if (patch.kind_ != kind_) throw mismatch();
    // An empty type path on either side fits anything, so a patch can be written without naming
    // its type.
    if (!patch.type_path_.empty() && !type_path_.empty() && patch.type_path_ != type_path_) {
        throw ApplyError(fmt::format("attempted to apply `{}` to `{}`", patch.type_path_, type_path_));
    }
    switch (kind_) {
        case ValueKind::Bool:
        case ValueKind::Unsigned:
        case ValueKind::Signed:
        case ValueKind::Float:
        case ValueKind::Entity:
        case ValueKind::Option: {
            // The assignment replaces the type path as well; the old one is put back when the
            // patch names none. An option is replaced whole, not merged into its payload.
            const std::string keep = std::move(type_path_);
            *this = patch;
            if (type_path_.empty()) type_path_ = keep;
            return;
        }
        case ValueKind::Enum:
            // Another variant has other fields, so the patch replaces the value whole. For the
            // same variant the fields are merged as in a struct.
            if (patch.variant_name_ != variant_name_) {
                const std::string keep = std::move(type_path_);
                *this = patch;
                if (type_path_.empty()) type_path_ = keep;
                return;
            }
            [[fallthrough]];
        case ValueKind::Struct:
            for (std::size_t i = 0; i < patch.fields_.size(); ++i) {
                const std::string& name = patch.names_[i];
                // Named fields are matched by name in any order, unnamed ones by position. Fields
                // that the patch leaves out keep their value: patching {x: 1, y: 2} with {y: 5}
                // gives {x: 1, y: 5}.
                const std::optional<std::size_t> at = name.empty() ? std::optional<std::size_t>(i) : index_of(name);
                if (!at || *at >= fields_.size()) {
                    throw ApplyError(fmt::format("no field `{}` to apply to", nested(path, name, i)));
                }
                fields_[*at].apply_checked(patch.fields_[i], nested(path, name, i));
            }
            return;
    }
}

// Names and field order count, so two structs with the same fields in another order differ. A
// float NaN is not equal to itself, and neither is a value that contains one.
bool operator==(const DynamicValue& a, const DynamicValue& b) {
    return a.kind_ == b.kind_ && a.scalar_ == b.scalar_ && a.type_path_ == b.type_path_ &&
           a.variant_name_ == b.variant_name_ && a.variant_kind_ == b.variant_kind_ && a.names_ == b.names_ &&
           a.fields_ == b.fields_;
}

}  // namespace render_platform::app

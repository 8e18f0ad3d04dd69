/*
 * Describes ViewportCameraBinding to the reflection system and registers the viewport components.
 * info holds the static description of its variants, to_dynamic turns a binding into a
 * DynamicValue, and from_dynamic turns one back or gives nullopt when the shape doesn't match.
 * Variant names, field names and field counts are spelled out separately in these functions, so a
 * change in one must be carried to the others.
 */
#include <tarquen_editor/viewport_components.hpp>

#include <vorrik_utils/overloaded.hpp>

#include <string>
#include <vector>

namespace render_platform::app {

namespace {

using tarquen_editor::viewport::Direct;
using tarquen_editor::viewport::Free;
using tarquen_editor::viewport::Indexed;
using tarquen_editor::viewport::Unbound;
using tarquen_editor::viewport::ViewportCameraBinding;

// A missing field and one that can't be read as unsigned both end as nullopt, so callers need a
// single test.
std::optional<std::size_t> index_field(const DynamicValue& value, std::string_view name) {
    const DynamicValue* field = value.field(name);
    const std::optional<std::uint64_t> index = field == nullptr ? std::nullopt : field->as_unsigned();
    if (!index) return std::nullopt;
    return static_cast<std::size_t>(*index);
}

// The outer optional is empty when the field is missing or unreadable; the inner one is empty when
// the field is valid but holds no Entity. Callers reject only the first case, so a binding that
// isn't resolved yet still converts.
std::optional<std::optional<Entity>> resolved_field(const DynamicValue& value) {
    const DynamicValue* field = value.field("resolved");
    return field == nullptr ? std::nullopt : field->as_optional_entity();
}

}  // namespace

const TypeInfo& Reflect<ViewportCameraBinding>::info() {
    // Built on the first call and kept for the rest of the program, so references into it, such as
    // the path used by to_dynamic, stay valid.
    static const TypeInfo type{
        std::string(vorrik_utils::type_name<ViewportCameraBinding>()),
        TypeKind::Enum,
        {},
        {VariantInfo{"Unbound", VariantKind::Unit, {}, "No Camera is selected."},
         VariantInfo{"Direct", VariantKind::Tuple, {""}, "A runtime Camera Entity selected directly."},
         VariantInfo{"Free", VariantKind::Struct, {"resolved"},
                     "The application Free Camera selected before its runtime Entity exists."},
         VariantInfo{"Indexed", VariantKind::Struct, {"scene_index", "camera_index", "resolved"},
                     "A model Camera selected before its runtime Entity exists."}},
        "Camera selection and its current resolved Entity for one Viewport."};
    return type;
}

DynamicValue Reflect<ViewportCameraBinding>::to_dynamic(const ViewportCameraBinding& value) {
    const std::string& path = info().type_path;
    // Each alternative has its own lambda, so a new one without a lambda fails to compile here.
    // from_dynamic compares names at run time and would just return nullopt for it.
    return std::visit(
        vorrik_utils::Overloaded{
            [&](const Unbound&) { return DynamicValue::variant(path, "Unbound", VariantKind::Unit, {}); },
            [&](const Direct& direct) {
                // The tuple's field has an empty name, as in info, and from_dynamic reads it by
                // position.
                return DynamicValue::variant(path, "Direct", VariantKind::Tuple,
                                             {DynamicField{"", DynamicValue::entity(direct.camera)}});
            },
            [&](const Free& free) {
                return DynamicValue::variant(path, "Free", VariantKind::Struct,
                                             {DynamicField{"resolved", DynamicValue::optional_entity(free.resolved)}});
            },
            [&](const Indexed& indexed) {
                return DynamicValue::variant(
                    path, "Indexed", VariantKind::Struct,
                    {DynamicField{"scene_index", DynamicValue::unsigned_int(indexed.scene_index)},
                     DynamicField{"camera_index", DynamicValue::unsigned_int(indexed.camera_index)},
                     DynamicField{"resolved", DynamicValue::optional_entity(indexed.resolved)}});
            },
        },
        value.binding);
}

std::optional<ViewportCameraBinding> Reflect<ViewportCameraBinding>::from_dynamic(const DynamicValue& value) {
    if (value.kind() != ValueKind::Enum) return std::nullopt;
    // A value without a type path is accepted on its shape alone; a path that is present must
    // match exactly.
    if (!value.type_path().empty() && value.type_path() != info().type_path) return std::nullopt;
    const std::string& name = value.variant_name();
    // Name and field count are tested together, here and below, so a value with extra fields is
    // refused, and field_at(0) is reached only when there is one field.
    if (name == "Unbound" && value.field_len() == 0) return ViewportCameraBinding{Unbound{}};
    if (name == "Direct" && value.field_len() == 1) {
        const std::optional<Entity> camera = value.field_at(0)->as_entity();
        if (!camera) return std::nullopt;
        return ViewportCameraBinding{Direct{*camera}};
    }
    if (name == "Free" && value.field_len() == 1) {
        const std::optional<std::optional<Entity>> resolved = resolved_field(value);
        if (!resolved) return std::nullopt;
        return ViewportCameraBinding{Free{*resolved}};
    }
    if (name == "Indexed" && value.field_len() == 3) {
        const std::optional<std::size_t> scene = index_field(value, "scene_index");
        const std::optional<std::size_t> camera = index_field(value, "camera_index");
        const std::optional<std::optional<Entity>> resolved = resolved_field(value);
        // These test whether the fields could be read, not their values: scene 2, camera 0 and no
        // Entity is a valid binding.
        if (!scene || !camera || !resolved) return std::nullopt;
        return ViewportCameraBinding{Indexed{*scene, *camera, *resolved}};
    }
    return std::nullopt;
}

}  // namespace render_platform::app

namespace tarquen_editor::viewport {

void register_viewport_components(render_platform::app::TypeRegistry& registry) {
    render_platform::app::TypeRegistry::Write types = registry.write();
    types.register_component<ViewportState>();
    types.register_component<ViewportCameraBinding>();
    types.register_component<ViewportImageScale>();
    types.register_component<ViewportToolbarVisibility>();
}

}  // namespace tarquen_editor::viewport

#pragma once

// The components of a viewport view's entity that the workspace reads: which
// camera it shows, how its image is scaled and whether its toolbar shows.
// What the viewport publishes for the renderer is in viewport.hpp.

#include <render_platform/app/dynamic_value.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/reflect.hpp>
#include <render_platform/app/type_registry.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <variant>

namespace tarquen_editor::viewport {

struct Unbound {};
struct Direct {
    render_platform::app::Entity camera;
};
struct Free {
    std::optional<render_platform::app::Entity> resolved;
};
struct Indexed {
    std::size_t scene_index = 0;
    std::size_t camera_index = 0;
    std::optional<render_platform::app::Entity> resolved;
};

/// Camera selection and its current resolved Entity for one Viewport. The
/// case order is the reflection's variant index.
struct ViewportCameraBinding {
    std::variant<Unbound, Direct, Free, Indexed> binding;

    /// The `Direct` camera or the resolved one of `Free` and `Indexed`.
    std::optional<render_platform::app::Entity> resolved() const {
        if (const auto* direct = std::get_if<Direct>(&binding)) return direct->camera;
        if (const auto* free = std::get_if<Free>(&binding)) return free->resolved;
        if (const auto* indexed = std::get_if<Indexed>(&binding)) return indexed->resolved;
        return std::nullopt;
    }
};

/// The entity is a viewport.
struct ViewportState {};

struct ViewportImageScale {
    bool fit_to_size = true;
    bool keep_aspect_ratio = true;
};

/// Whether the viewport draws its toolbar.
struct ViewportToolbarVisibility {
    bool visible = true;
};

/// Registers `ViewportState`, `ViewportCameraBinding`, `ViewportImageScale`
/// and `ViewportToolbarVisibility` with the component capability, in this order.
void register_viewport_components(render_platform::app::TypeRegistry& registry);

}  // namespace tarquen_editor::viewport

namespace render_platform::app {

template <>
struct Reflect<tarquen_editor::viewport::ViewportCameraBinding> {
    static const TypeInfo& info();
    static DynamicValue to_dynamic(const tarquen_editor::viewport::ViewportCameraBinding& value);
    static std::optional<tarquen_editor::viewport::ViewportCameraBinding> from_dynamic(const DynamicValue& value);
};

template <>
struct Reflect<tarquen_editor::viewport::ViewportState> : BoolRecordReflect<tarquen_editor::viewport::ViewportState> {
    static constexpr std::string_view kDoc = "Marks a View entity as a viewport.";
    static constexpr std::array<BoolField<tarquen_editor::viewport::ViewportState>, 0> kFields{};
};

template <>
struct Reflect<tarquen_editor::viewport::ViewportImageScale>
    : BoolRecordReflect<tarquen_editor::viewport::ViewportImageScale> {
    static constexpr std::string_view kDoc = "How a viewport scales the image of its camera.";
    static constexpr std::array<BoolField<tarquen_editor::viewport::ViewportImageScale>, 2> kFields{
        {{"fit_to_size", &tarquen_editor::viewport::ViewportImageScale::fit_to_size},
         {"keep_aspect_ratio", &tarquen_editor::viewport::ViewportImageScale::keep_aspect_ratio}}};
};

template <>
struct Reflect<tarquen_editor::viewport::ViewportToolbarVisibility>
    : BoolRecordReflect<tarquen_editor::viewport::ViewportToolbarVisibility> {
    static constexpr std::string_view kDoc = "Whether a viewport draws its toolbar.";
    static constexpr std::array<BoolField<tarquen_editor::viewport::ViewportToolbarVisibility>, 1> kFields{
        {{"visible", &tarquen_editor::viewport::ViewportToolbarVisibility::visible}}};
};

}  // namespace render_platform::app

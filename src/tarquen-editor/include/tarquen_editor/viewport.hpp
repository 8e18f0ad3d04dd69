#pragma once

// The components of a viewport view's entity: which camera it shows, how
// its image is scaled, whether its toolbar shows, and the frame and image
// it publishes each drawn frame for the application's camera sizing.

#include <render_platform/app/asset_id.hpp>
#include <render_platform/app/dynamic_value.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/reflect.hpp>
#include <render_platform/app/type_registry.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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

/// A rectangle in logical GUI points, origin top left, y downwards.
struct LogicalRect {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
};

/// The parts of a window's resolution that the conversion reads.
struct WindowResolution {
    std::uint32_t physical_width = 0;
    std::uint32_t physical_height = 0;
    std::optional<float> scale_factor_override;
    float base_scale_factor = 1.0f;

    float scale_factor() const noexcept { return scale_factor_override.value_or(base_scale_factor); }
};

/// Where a viewport's tile is, and whether the camera output shown there
/// keeps the camera's aspect ratio.
struct ViewportFrame {
    render_platform::app::Entity window;
    LogicalRect logical_rect;
    bool lock_aspect_ratio = false;

    /// The tile in the window's physical pixels (the floor of the minimum
    /// and the ceiling of the maximum corner, cut to the window), depth 0
    /// to 1; nothing when the cut tile is empty.
    std::optional<render_platform::render::Viewport> logical_to_physical(const WindowResolution& window) const;
};

/// Dear ImGui's texture id kinds: one the GUI manages or one the user registered.
struct GuiTextureId {
    enum class Kind : std::uint8_t { Managed, User };
    Kind kind = Kind::User;
    std::uint64_t id = 0;
    friend bool operator==(const GuiTextureId&, const GuiTextureId&) = default;
};

/// What a viewport shows while it shows an image.
struct ViewportImagePresentation {
    GuiTextureId texture_id;
    render_platform::app::AssetId<render_platform::render::Image> image;
};

/// The largest centred part of `viewport` with width / height = `aspect`,
/// at least a pixel each way; `viewport` itself for an aspect that is not
/// finite and positive or an empty viewport.
render_platform::render::Viewport fit_camera_viewport_aspect(const render_platform::render::Viewport& viewport,
                                                              float aspect);

/// Removes the entity's `ViewportImagePresentation`; nothing when the
/// entity or the component is gone.
void clear_image_presentation(render_platform::app::World& world, render_platform::app::Entity entity);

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

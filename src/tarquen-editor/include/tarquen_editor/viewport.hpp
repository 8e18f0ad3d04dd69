#pragma once

// The components of a viewport view's entity (viewport_components.hpp),
// and the frame and image it publishes each drawn frame for the
// application's camera sizing.

#include <tarquen_editor/geometry.hpp>
#include <tarquen_editor/viewport_components.hpp>

#include <render_platform/app/asset_id.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>

#include <cstdint>
#include <optional>

namespace tarquen_editor::viewport {

using tarquen_editor::LogicalRect;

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

}  // namespace tarquen_editor::viewport

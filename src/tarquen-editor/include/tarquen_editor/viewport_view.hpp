#pragma once

// The built-in viewport view: shows what a camera renders into an image.
// Each drawn frame it publishes its tile as the entity's `ViewportFrame`,
// paints the bound camera's image scaled as `ViewportImageScale` asks (and
// records it in `ViewportImagePresentation`), and lays the viewport toolbar
// strip over it. It takes no input itself: the camera systems read the
// published components and the workspace's view markers.

#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/view/view.hpp>
#include <tarquen_editor/viewport.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/entity.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarquen_editor::viewport {

/// Where an image of `width` x `height` pixels lies in the tile `tile`; a
/// zero-size rectangle at the tile's centre for an empty image or an
/// inverted tile.
LogicalRect image_rect(const LogicalRect& tile, std::uint32_t width, std::uint32_t height,
                       const ViewportImageScale& scale) noexcept;

/// The toolbar strip of a tile: inset 12 points from its left, top and
/// right edges and 48 points tall unless the tile ends sooner; none when
/// the tile is at most 12 points wide or tall.
std::optional<LogicalRect> toolbar_strip(const LogicalRect& tile) noexcept;

class Viewport final : public view::View {
public:
    static constexpr std::string_view kIdentity = "builtin::viewport";
    static constexpr std::string_view kTitle = "Viewport";
    /// The strip's inset from the tile's edges, and its height before the tile ends.
    static constexpr float kStripInset = 12.0f;
    static constexpr float kStripHeight = 48.0f;

    /// A builder with the viewport's components: unbound, image fit to the
    /// tile keeping its aspect ratio, toolbar shown.
    static layout::ViewBuilder<Viewport> builder();
    /// The builder bound to `camera` (`Direct`).
    static layout::ViewBuilder<Viewport> camera(layout::ViewBuilder<Viewport> builder,
                                                render_platform::app::Entity camera);

    /// The add-panel entry "Viewport" (several instances), the four
    /// declarable components, and an empty toolbar registry if none exists.
    void on_register(render_platform::app::App& app) const override;
    /// `draw` alone: the viewport has no panel frame.
    void draw_raw(view::ViewContext& context) const override;
    void draw(view::ViewContext& context) const override;
};

}  // namespace tarquen_editor::viewport

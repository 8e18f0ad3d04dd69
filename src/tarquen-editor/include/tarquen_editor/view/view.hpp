#pragma once

// The view interface: what every panel type of the workspace provides. A
// view type is stateless; what it shows lives in resources and in the
// components of the instance's entity. The GUI region a view draws into is
// Dear ImGui's current window: the caller opens it before `draw_raw`.
//
// Besides the virtual operations, each view type states two constants,
//   static constexpr std::string_view kIdentity = "vorrik::joint";
//   static constexpr std::string_view kTitle = "Joint";
// and may state `static ViewBuilder<Self> builder()` to pre-fill the
// components of new instances (layout.hpp).

#include <tarquen_editor/view/identity.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/world.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarquen_editor::view {

/// What a view is drawn with, built for each drawn pane.
struct ViewContext {
    ViewIdentity identity;
    ViewId id;
    render_platform::app::Entity entity;
    /// The primary window whose GUI is drawn.
    render_platform::app::Entity window;
    render_platform::app::World& world;
    /// True while the user drags a tile of the workspace this frame.
    bool tile_dragging = false;
};

class View {
public:
    virtual ~View() = default;

    /// The text on the instance's tab; the given (de-duplicated) title.
    virtual std::string tab_title(std::string_view title, render_platform::app::Entity entity,
                                  render_platform::app::World& world) const;

    /// Called once when the type is registered, before it enters the
    /// registry: adds the type's add-panel entry and whatever else it needs.
    virtual void on_register(render_platform::app::App& app) const = 0;

    /// Draws the whole tile body. The default is the shared panel frame:
    /// the panel fill over the body, the style's text colours, a vertical
    /// scroll area, the `panel_margin` inset, then `draw` and the view's
    /// inspector controls. Stops when the world has no `EditorStyle`.
    virtual void draw_raw(ViewContext& context) const;

    /// Draws the view's own content.
    virtual void draw(ViewContext& context) const = 0;
};

/// The frame's inset in GUI units: `panel_margin` rounded to the nearest
/// integer and saturated to a signed byte (NaN gives 0).
std::int8_t panel_margin_units(float panel_margin) noexcept;

/// The panel frame around `body`: the panel fill over the body, the style's
/// text colours and the `panel_margin` inset; `scrolls` gives it a vertical
/// scroll area. Stops when the world has no `EditorStyle`.
void draw_panel_frame(ViewContext& context, bool scrolls, const std::function<void()>& body);

}  // namespace tarquen_editor::view

#pragma once

// The viewport toolbar registry (a resource): the items other parts of the
// application contribute to every viewport's toolbar strip, in registration
// order, and the strip's layout.

#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/view/identity.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/world.hpp>

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tarquen_editor::viewport {

/// One toolbar item; stateless, its effects live in the world.
class ViewportToolbarItem {
public:
    virtual ~ViewportToolbarItem() = default;
    /// Unique among the registered items, e.g. "camera.select".
    virtual std::string_view id() const = 0;
    /// Whether the item shows for this viewport (its bound camera, if any) this frame.
    virtual bool applies(render_platform::app::Entity viewport, std::optional<render_platform::app::Entity> camera,
                         const render_platform::app::World& world) const = 0;
    /// The preferred cell width in GUI points.
    virtual float width() const = 0;
    /// Draws the item into Dear ImGui's current window, its cell.
    virtual void draw(view::ViewId view, render_platform::app::Entity viewport,
                      render_platform::app::World& world) const = 0;
};

/// An item id registered twice: "Viewport toolbar item `{}` is registered".
class ViewportToolbarRegistrationError : public vorrik_utils::Error {
public:
    explicit ViewportToolbarRegistrationError(std::string_view id)
        : vorrik_utils::Error(fmt::format("Viewport toolbar item `{}` is registered", id)) {}
};

struct ViewportToolbarRegistry {
    /// Cells are this many points tall and at least this wide.
    static constexpr float kCellSize = 32.0f;
    /// Extra space before every drawn item but the first.
    static constexpr float kItemGap = 8.0f;

    std::vector<std::unique_ptr<const ViewportToolbarItem>> items;

    /// The width of an item's cell: max(`width`, 32), 32 for NaN.
    static float cell_width(float width) noexcept;

    /// Draws the applicable items in one row of Dear ImGui's current
    /// window, each in a child cell scoped by the item's id. Take the
    /// registry out of the world for the call.
    void draw(view::ViewId view, render_platform::app::Entity viewport, render_platform::app::World& world) const;
};

/// Appends a default-built T; stops with "failed to register Viewport
/// toolbar item: {}" when an item has its id, leaving the registry as it was.
template <class T>
render_platform::app::App& register_viewport_toolbar_item(render_platform::app::App& app) {
    app.world().init_resource<ViewportToolbarRegistry>();
    render_platform::app::Mut<ViewportToolbarRegistry> registry = expect_resource<ViewportToolbarRegistry>(app.world());
    auto item = std::make_unique<const T>();
    for (const std::unique_ptr<const ViewportToolbarItem>& held : registry.read().items) {
        if (held->id() == item->id()) {
            stop(fmt::format("failed to register Viewport toolbar item: {}",
                             ViewportToolbarRegistrationError(item->id()).what()));
        }
    }
    registry->items.push_back(std::move(item));
    return app;
}

}  // namespace tarquen_editor::viewport

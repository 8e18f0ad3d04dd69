#pragma once

// The editor toolbar (a resource): the vertical strip along the window's
// left edge. Items come by group, groups in the order of their first
// registration, items in registration order; a separator line parts the
// groups, and the built-in "↶" button, which restores the initially loaded
// layout, comes last.

#include <tarquen_editor/shell_region.hpp>
#include <tarquen_editor/stop.hpp>

#include <render_platform/window/keys.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/world.hpp>

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <memory>
#include <string_view>
#include <vector>

namespace tarquen_editor::toolbar {

/// One toolbar item; stateless, its effects live in the world.
class EditorToolbarItem {
public:
    virtual ~EditorToolbarItem() = default;
    /// Unique over the whole registry.
    virtual std::string_view id() const = 0;
    virtual std::string_view group() const = 0;
    /// Draws the item's widgets into Dear ImGui's current window.
    virtual void draw(render_platform::app::World& world) const = 0;
};

/// An item id registered twice: "Editor toolbar item `{}` is registered".
class EditorToolbarRegistrationError : public vorrik_utils::Error {
public:
    explicit EditorToolbarRegistrationError(std::string_view id)
        : vorrik_utils::Error(fmt::format("Editor toolbar item `{}` is registered", id)) {}
};

struct ToolbarGroupSlot {
    std::vector<std::unique_ptr<const EditorToolbarItem>> items;
    std::string_view group;
};

struct EditorToolbarRegistry {
    std::vector<ToolbarGroupSlot> groups;
    /// False hides the whole strip.
    bool visible = true;

    bool contains(std::string_view id) const noexcept;
    /// Draws the strip at the left of what the panels drawn so far left of
    /// `region`, and claims it; true when the restore-layout button was
    /// clicked. Take the registry out of the world for the call.
    bool draw(ShellRegion& region, render_platform::app::World& world) const;
};

/// Draws every group, a separator before each but the first, each item in
/// an id scope of its own.
void draw_groups(render_platform::app::World& world, const std::vector<ToolbarGroupSlot>& groups);

/// A square selectable button, its side the current interaction width (40
/// points in the toolbar): framed when hovered or pressed, and while idle
/// only when `selected`. True when clicked.
bool tool_button(bool selected, std::string_view label);

/// Shows `text` while the pointer rests on the last item.
void tooltip(const char* text);

/// Whether the key went down in this frame. Shortcuts are ignored while a
/// text field has the keyboard: a blank typed into a search box must not
/// pause the simulation.
bool just_pressed(render_platform::app::World& world, render_platform::window::Key key);

/// Appends a default-built T to its group; stops with "failed to register
/// Editor toolbar item: {}" when an item has its id.
template <class T>
render_platform::app::App& register_editor_toolbar_item(render_platform::app::App& app) {
    app.world().init_resource<EditorToolbarRegistry>();
    render_platform::app::Mut<EditorToolbarRegistry> registry = expect_resource<EditorToolbarRegistry>(app.world());
    auto item = std::make_unique<const T>();
    if (registry.read().contains(item->id())) {
        stop(fmt::format("failed to register Editor toolbar item: {}", EditorToolbarRegistrationError(item->id()).what()));
    }
    for (ToolbarGroupSlot& slot : registry->groups) {
        if (slot.group == item->group()) {
            slot.items.push_back(std::move(item));
            return app;
        }
    }
    const std::string_view group = item->group();
    registry->groups.push_back(ToolbarGroupSlot{{}, group});
    registry->groups.back().items.push_back(std::move(item));
    return app;
}

/// Play, pause (Space) and step (F10).
class PlaybackToolbarItem final : public EditorToolbarItem {
public:
    std::string_view id() const override { return "editor_playback"; }
    std::string_view group() const override { return "simulation"; }
    void draw(render_platform::app::World& world) const override;
};

}  // namespace tarquen_editor::toolbar

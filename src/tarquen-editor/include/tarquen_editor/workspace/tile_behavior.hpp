#pragma once

// The workspace's answers to its tile tree: how panes, tabs and the pane
// menu are drawn, which tabs close, which panes stay, and the view markers
// (`ViewActive`, `ViewHovered`, `ViewInputOwner`) that tell the camera
// systems which view receives input. Built anew for every frame.

#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/workspace/bar_tab.hpp>
#include <tarquen_editor/workspace/tiles.hpp>
#include <tarquen_editor/workspace/workspace.hpp>

#include <render_platform/app/entity.hpp>
#include <render_platform/app/world.hpp>

#include <optional>
#include <span>
#include <string>

namespace tarquen_editor::workspace {

/// A tab's colours (packed Dear ImGui colours).
struct TabColors {
    unsigned int background = 0;
    unsigned int text = 0;
};

/// What the tree reports as edited by the user.
enum class TreeEdit { TabSelected, Resized, Dropped, DragStarted, Closed };

class EditorTileBehavior {
public:
    EditorTileBehavior(render_platform::app::Entity window, WorkspaceState& state, render_platform::app::World& world,
                       const EditorStyle& style, bool dragging);

    const EditorStyle& style() const noexcept { return style_; }
    WorkspaceState& state() noexcept { return *state_; }
    render_platform::app::World& world() noexcept { return *world_; }
    bool edited() const noexcept { return edited_; }
    bool dragging() const noexcept { return dragging_; }
    void on_edit(TreeEdit edit);

    /// The view's entity while it is alive.
    std::optional<render_platform::app::Entity> live_entity(view::ViewId view) const;

    /// Draws the pane's body into Dear ImGui's current window (sized to the body).
    void draw_pane(TileId tile, const ViewInstance& pane);
    /// A pane's tab title through its view; the tree's label for a container.
    std::string tab_title(const Tiles& tiles, TileId tile);
    /// Only a pane that is not the last viewport.
    bool is_tab_closable(const Tiles& tiles, TileId tile) const;
    /// Despawns the view and frees its bookkeeping; false when refused.
    bool on_tab_close(const Tiles& tiles, TileId tile);
    /// Whether the pane's view is alive; the bookkeeping of one that is not is freed.
    bool retain_pane(const ViewInstance& pane);
    TabColors tab_colors(const Tiles& tiles, TileId tile, bool active) const;
    /// Records the tab under the pointer and claims input on a primary click.
    void on_tab_response(const Tiles& tiles, TileId tile, bool hovered, bool primary_clicked);

    bool has_marker(const Tiles& tiles, TileId tile) const;
    bool is_hovered(const Tiles& tiles, TileId tile) const;
    /// Makes `entity` the only one carrying `ViewInputOwner`.
    void claim_input_owner(render_platform::app::Entity entity);
    /// Removes the markers of every pane the last layout did not show.
    void clear_inactive_markers(const Tiles& tiles);

    /// The pane menu button at the right end of the group's tab bar, over
    /// `button`; its menu lists last the tabs the bar had no room for, and
    /// the one chosen there is returned.
    std::optional<TileId> pane_menu_button(const Tiles& tiles, TileId tabs, Rect button, std::span<const BarTab> overflow);
    /// The add-panel entries for the tab group, inside an open menu.
    void add_panel_ui(const Tiles& tiles, TileId tabs);

private:
    std::optional<render_platform::app::Entity> pane_entity(const Tiles& tiles, TileId tile) const;
    /// Frees the view's pane entry and its title.
    void forget_view(const ViewInstance& pane);
    void debug_overlay(TileId tile, const ViewInstance& pane, Rect body) const;
    void pane_menu(const Tiles& tiles, TileId tabs, const std::optional<ViewInstance>& instance,
                   std::optional<render_platform::app::Entity> entity, std::optional<bool> toolbar_visible);

    render_platform::app::Entity window_;
    WorkspaceState* state_;
    render_platform::app::World* world_;
    EditorStyle style_;
    bool edited_ = false;
    bool dragging_ = false;
};

}  // namespace tarquen_editor::workspace

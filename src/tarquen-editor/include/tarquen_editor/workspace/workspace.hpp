#pragma once

// The runtime workspace: the tile tree of shown view instances with its
// bookkeeping (each view's entity, pane and unique title, the focused
// view, the queued commands), built by materializing a layout and changed
// by the commands.

#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/view/identity.hpp>
#include <tarquen_editor/view/materialize.hpp>
#include <tarquen_editor/workspace/commands.hpp>
#include <tarquen_editor/workspace/tiles.hpp>
#include <tarquen_editor/workspace/title_index.hpp>

#include <render_platform/app/entity.hpp>
#include <render_platform/app/world.hpp>

#include <vorrik_utils/error.hpp>

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarquen_editor::workspace {

/// The log target of the workspace's records.
inline constexpr std::string_view kLogTarget = "tarquen_editor::workspace";

using ViewTiles = std::unordered_map<view::ViewId, TileId, view::ViewIdHash>;

struct WorkspaceState {
    /// The tab whose button the pointer is over.
    std::optional<TileId> hovered_tab;
    std::vector<ViewerCommand> pending;
    /// An entry whose entity is known to be gone holds none.
    view::ViewEntities view_entities;
    TitleIndex titles;
    /// The pane showing each view.
    ViewTiles view_tiles;
    /// The view whose tab group receives new views; not cleared when the
    /// view goes away.
    std::optional<view::ViewId> focused;
};

/// Why a layout could not be materialized; every entity spawned for it
/// has been despawned.
class MaterializeLayoutError : public vorrik_utils::Error {
public:
    enum class Case { View, DuplicateViewId };

    /// The inner error's text.
    static MaterializeLayoutError view(const view::MaterializeViewError& error);
    /// "ViewId `{}` occurs more than once in the layout".
    static MaterializeLayoutError duplicate_view_id(view::ViewId id);

    Case which() const noexcept { return case_; }
    const std::optional<view::MaterializeViewError>& view_error() const noexcept { return view_error_; }
    std::optional<view::ViewId> id() const noexcept { return id_; }

private:
    MaterializeLayoutError(Case which, std::string message);

    Case case_;
    std::optional<view::MaterializeViewError> view_error_;
    std::optional<view::ViewId> id_;
};

class ViewerWorkspace {
public:
    Tiles tree;
    WorkspaceState state;

    /// Spawns an entity per declared view; a lone view leaf becomes a tab
    /// group of one. `focused` is the first visible view in declaration
    /// order. Throws `MaterializeLayoutError` with the world as it was.
    static ViewerWorkspace from_layout(const layout::ViewerLayout& layout, render_platform::app::World& world);

    /// Despawns the entity of every view (when the workspace is replaced).
    void despawn_entities(render_platform::app::World& world);

    /// Takes the whole queue and applies it in order; commands queued
    /// meanwhile wait for the next call. Failures are logged, never thrown.
    void apply_commands(render_platform::app::World& world);

    /// One frame of the workspace in `region`: the commands applied, the
    /// tree drawn through `EditorTileBehavior`, the markers of the tiles
    /// not shown removed, the commands queued meanwhile applied. True when
    /// the tile tree was edited.
    bool draw(Rect region, render_platform::app::Entity window, render_platform::app::World& world);

    /// The tab group the target names, if there is one.
    std::optional<TileId> resolve_tabs_target(const DockTarget& target) const;
    /// Shows the declared view as the active last tab of the group and
    /// focuses it. Throws `ViewLifecycleError`.
    view::ViewId show_declaration_in_tabs(render_platform::app::World& world,
                                          const layout::ViewDeclaration& declaration, TileId tabs);
    /// Shows the declared view in a new tab group at the root, beside the
    /// tree that was there, and focuses it. Throws `ViewLifecycleError`.
    view::ViewId show_declaration_as_root(render_platform::app::World& world,
                                          const layout::ViewDeclaration& declaration);
    /// False unless the view has a pane and a live entity. Hiding drops
    /// its active, hovered and input-owner markers; the pane keeps its place.
    bool set_visible(render_platform::app::World& world, view::ViewId view, bool visible);
    /// Removes the pane, despawns its view's entity and frees its title.
    void remove_leaf(render_platform::app::World& world, TileId pane);
    /// Whether the view was closed; the last viewport never is.
    bool close(render_platform::app::World& world, view::ViewId view);
    /// The holders of the titles the selection matches, in title order.
    std::vector<view::ViewId> select_titles(const ViewTitleSelection& selection) const;

private:
    /// The view's entity when it is alive.
    std::optional<render_platform::app::Entity> live_entity(const render_platform::app::World& world,
                                                            view::ViewId view) const;
    /// The parent of the pane of the view when it is a tab group.
    std::optional<TileId> tabs_holding(view::ViewId view) const;
    /// Materializes the declaration and inserts its pane; throws
    /// `ViewLifecycleError`.
    TileId insert_declared_pane(render_platform::app::World& world, const layout::ViewDeclaration& declaration);
    /// A new tab group of the pane, recorded and focused.
    TileId place_pane(const layout::ViewDeclaration& declaration, TileId pane);
    view::ViewId show_beside(render_platform::app::World& world, const layout::ViewDeclaration& declaration,
                             view::ViewId reference);
    std::optional<view::ViewId> auto_sibling_reference(const layout::ViewDeclaration& declaration) const;
    void show(render_platform::app::World& world, const ViewerCommand::Show& command);
    void show_at(render_platform::app::World& world, const ViewerCommand::ShowAt& command);
    void add_to_tabs(render_platform::app::World& world, const ViewerCommand::AddToTabs& command);
    /// Takes the view's entity out of its entry and despawns it; whether
    /// there was one to despawn.
    bool despawn_view(render_platform::app::World& world, view::ViewId view);
};

/// Whether the tile is a pane showing a viewport and no other pane of the
/// tree (hidden ones included) does. A view is a viewport when its entity
/// is alive and carries `ViewportState`.
bool is_last_viewport(const Tiles& tiles, const view::ViewEntities& entities, const render_platform::app::World& world,
                      TileId tile);

/// The transient state of one materialization.
class WorkspaceBuilder {
public:
    Tiles tiles;
    view::ViewEntities view_entities;
    std::vector<render_platform::app::Entity> spawned;
    TitleIndex titles;
    ViewTiles view_tiles;
    std::optional<view::ViewId> first_visible;

    /// The tile made for the node. Throws `MaterializeLayoutError`.
    TileId materialize_node(const layout::ViewerLayout& node, render_platform::app::World& world);
    /// The same, with a view leaf wrapped in a tab group of its own.
    TileId materialize_dock_item(const layout::ViewerLayout& node, render_platform::app::World& world);
};

}  // namespace tarquen_editor::workspace

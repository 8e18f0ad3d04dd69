/*
 * Turns a declared layout into a live workspace: a tile tree, an entity for each view, and the
 * maps that link view ids to both. A builder walks the layout depth first and gathers all of this,
 * and its parts move into the workspace once the whole layout has succeeded. If a view fails, the
 * entities spawned so far are despawned and the error goes on to the caller. The remaining
 * functions despawn a workspace's entities and tell whether a tile is the last one showing a
 * viewport.
 */
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/viewport_components.hpp>
#include <tarquen_editor/workspace/workspace.hpp>

#include <vorrik_utils/overloaded.hpp>

#include <fmt/format.h>

#include <utility>

namespace tarquen_editor::workspace {

namespace rp = render_platform::app;
using layout::ViewerLayout;
using layout::ViewerLayoutKind;

MaterializeLayoutError::MaterializeLayoutError(Case which, std::string message)
    : vorrik_utils::Error(std::move(message)), case_(which) {}

// Keeps the text of the view error as its own message and a copy of the error itself for callers
// that need the details.
MaterializeLayoutError MaterializeLayoutError::view(const view::MaterializeViewError& error) {
    MaterializeLayoutError wrapped(Case::View, error.what());
    wrapped.view_error_ = error;
    return wrapped;
}

MaterializeLayoutError MaterializeLayoutError::duplicate_view_id(view::ViewId id) {
    MaterializeLayoutError error(Case::DuplicateViewId,
                                 fmt::format("ViewId `{}` occurs more than once in the layout", id));
    error.id_ = id;
    return error;
}

TileId WorkspaceBuilder::materialize_node(const ViewerLayout& node, rp::World& world) {
    // The flag tells whether the children stand in a split, where a bare view needs a group around
    // it, or in Tabs, which already is one.
    const auto children = [&](const std::vector<ViewerLayout>& nodes, bool dock) {
        std::vector<TileId> tiles_made;
        tiles_made.reserve(nodes.size());
        for (const ViewerLayout& child : nodes) {
            tiles_made.push_back(dock ? materialize_dock_item(child, world) : materialize_node(child, world));
        }
        return tiles_made;
    };
    return std::visit(
        vorrik_utils::Overloaded{
            [&](const ViewerLayoutKind::Tabs& group) { return tiles.insert_tabs(children(group.children, false)); },
            [&](const ViewerLayoutKind::Horizontal& split) {
                return tiles.insert_linear(LinearDir::Horizontal, children(split.children, true));
            },
            [&](const ViewerLayoutKind::Vertical& split) {
                return tiles.insert_linear(LinearDir::Vertical, children(split.children, true));
            },
            [&](const ViewerLayoutKind::View& leaf) {
                const layout::ViewDeclaration& declaration = leaf.declaration;
                // Checked before the entity is made, so a duplicate leaves nothing extra to undo
                // and the first view keeps its pane.
                if (view_tiles.contains(declaration.id)) throw MaterializeLayoutError::duplicate_view_id(declaration.id);
                rp::Entity entity;
                try {
                    entity = view::materialize_view(world, declaration, view_entities);
                } catch (const view::MaterializeViewError& error) {
                    throw MaterializeLayoutError::view(error);
                }
                // Recorded at once, so that a failure in a later leaf can still despawn this
                // entity.
                spawned.push_back(entity);
                // Titles are given out in layout order: two views declared as `Viewport` become
                // `Viewport` and `Viewport #1`.
                const TileId pane = tiles.insert_pane(
                    ViewInstance{titles.allocate(declaration.title, declaration.id), declaration.identity, declaration.id});
                const view::ViewVisibility* visibility = world.get<view::ViewVisibility>(entity);
                // An entity without the component counts as visible.
                const bool visible = visibility == nullptr || visibility->visible;
                tiles.set_visible(pane, visible);
                view_tiles.emplace(declaration.id, pane);
                // The first visible view in depth-first order gets the focus later on.
                if (visible && !first_visible) first_visible = declaration.id;
                return pane;
            }},
        node.root->node);
}

TileId WorkspaceBuilder::materialize_dock_item(const ViewerLayout& node, rp::World& world) {
    const TileId tile = materialize_node(node, world);
    // A view leaf in a split becomes Tabs[leaf], while groups and nested splits go in as they are.
    return node.root->declaration() != nullptr ? tiles.insert_tabs({tile}) : tile;
}

ViewerWorkspace ViewerWorkspace::from_layout(const ViewerLayout& layout, rp::World& world) {
    WorkspaceBuilder builder;
    try {
        TileId root = builder.materialize_node(layout, world);
        // A layout that is a single view gets the same group around it, so the root is a container
        // in every case.
        if (layout.root->declaration() != nullptr) root = builder.tiles.insert_tabs({root});
        builder.tiles.set_root(root);
    } catch (const MaterializeLayoutError&) {
        // A despawn of an entity some observer already removed is skipped.
        for (const rp::Entity entity : builder.spawned) world.despawn(entity);
        throw;
    }
    ViewerWorkspace workspace;
    workspace.tree = std::move(builder.tiles);
    workspace.state.view_entities = std::move(builder.view_entities);
    workspace.state.titles = std::move(builder.titles);
    workspace.state.view_tiles = std::move(builder.view_tiles);
    // Stays empty when the layout has no visible view.
    workspace.state.focused = builder.first_visible;
    return workspace;
}

void ViewerWorkspace::despawn_entities(rp::World& world) {
    // The entities are copied out first, so the walk over view_entities is over before a despawn
    // can set off changes to that map.
    std::vector<rp::Entity> entities;
    for (const auto& [id, entity] : state.view_entities) {
        // An entry can outlive its entity and is then empty.
        if (entity) entities.push_back(*entity);
    }
    for (const rp::Entity entity : entities) world.despawn(entity);
}

namespace {

// True for a pane whose view still has a live entity with viewport state. Visibility is not asked,
// so a hidden viewport counts too. The entity must be known to be alive before its component is
// looked up.
bool shows_viewport(const Tile& tile, const view::ViewEntities& entities, const rp::World& world) {
    const ViewInstance* pane = tile.pane();
    if (pane == nullptr) return false;
    const auto entry = entities.find(pane->id);
    return entry != entities.end() && entry->second && world.is_alive(*entry->second) &&
           world.has<viewport::ViewportState>(*entry->second);
}

}  // namespace

// Answers false for an unknown tile and for one that shows no viewport, so true means that
// removing this tile would leave no viewport pane.
bool is_last_viewport(const Tiles& tiles, const view::ViewEntities& entities, const rp::World& world, TileId tile) {
    const Tile* asked = tiles.get(tile);
    if (asked == nullptr || !shows_viewport(*asked, entities, world)) return false;
    for (const auto& [id, other] : tiles.all()) {
        if (id != tile && shows_viewport(other, entities, world)) return false;
    }
    return true;
}

}  // namespace tarquen_editor::workspace

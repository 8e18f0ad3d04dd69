/*
 * Ends, hides and looks up views while keeping the tile tree, the view maps and the held titles in
 * step. Closing a view that has a tile despawns its entity, removes the tile and frees the title;
 * hiding keeps all three and changes the visibility and interaction components.
 */
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/workspace/workspace.hpp>

namespace tarquen_editor::workspace {

namespace rp = render_platform::app;

std::optional<rp::Entity> ViewerWorkspace::live_entity(const rp::World& world, view::ViewId view) const {
    const auto entry = state.view_entities.find(view);
    if (entry == state.view_entities.end() || !entry->second || !world.is_alive(*entry->second)) return std::nullopt;
    return entry->second;
}

// The slot is emptied before the despawn, so a second call for the same view finds nothing and
// returns false.
bool ViewerWorkspace::despawn_view(rp::World& world, view::ViewId view) {
    const auto entry = state.view_entities.find(view);
    if (entry == state.view_entities.end() || !entry->second) return false;
    const rp::Entity entity = *entry->second;
    entry->second.reset();
    return world.despawn(entity);
}

bool ViewerWorkspace::set_visible(rp::World& world, view::ViewId view, bool visible) {
    const auto entry = state.view_entities.find(view);
    const auto pane = state.view_tiles.find(view);
    if (entry == state.view_entities.end() || !entry->second || pane == state.view_tiles.end()) return false;
    const rp::Entity entity = *entry->second;
    // An entity that died elsewhere leaves its slot set; the slot is emptied here and the tree
    // stays as it was.
    if (!world.is_alive(entity)) {
        entry->second.reset();
        return false;
    }
    world.insert(entity, view::ViewVisibility{visible});
    if (!visible) {
        // A hidden view must not keep the hover mark or the input, so its interaction marks go
        // too.
        world.remove<view::ViewActive>(entity);
        world.remove<view::ViewHovered>(entity);
        world.remove<view::ViewInputOwner>(entity);
    }
    tree.set_visible(pane->second, visible);
    return true;
}

void ViewerWorkspace::remove_leaf(rp::World& world, TileId pane) {
    const Tile* tile = tree.get(pane);
    if (tile == nullptr || tile->pane() == nullptr) return;
    // Copied because the id and title are still needed after tree.remove has taken the tile away.
    const ViewInstance instance = *tile->pane();
    despawn_view(world, instance.id);
    tree.remove(pane);
    state.view_tiles.erase(instance.id);
    state.titles.release(instance.title, instance.id);
}

bool ViewerWorkspace::close(rp::World& world, view::ViewId view) {
    if (const auto pane = state.view_tiles.find(view); pane != state.view_tiles.end()) {
        // The last viewport is refused; a view without a tile skips this test and is just
        // despawned.
        if (is_last_viewport(tree, state.view_entities, world, pane->second)) return false;
        remove_leaf(world, pane->second);
        return true;
    }
    return despawn_view(world, view);
}

std::vector<view::ViewId> ViewerWorkspace::select_titles(const ViewTitleSelection& selection) const {
    std::vector<view::ViewId> selected;
    for (const auto& [title, entry] : state.titles.entries()) {
        if (entry.holder && selection.matches(title)) selected.push_back(*entry.holder);
    }
    return selected;
}

}  // namespace tarquen_editor::workspace

/*
 * Puts newly declared views into the tile tree: as a tab of an existing group, as the root, or in
 * a split beside another view. The paths check their target first, then spawn the view and insert
 * its pane, and finally record the pane's tile and focus the view. The remaining methods find the
 * group or the reference view that a placement starts from.
 */
#include <tarquen_editor/workspace/workspace.hpp>

#include <vorrik_utils/overloaded.hpp>

#include <algorithm>

namespace tarquen_editor::workspace {

namespace rp = render_platform::app;
using layout::ViewDeclaration;

// Gives nothing when the view has no tile, its tile has no parent, or the parent is not a tab
// group.
std::optional<TileId> ViewerWorkspace::tabs_holding(view::ViewId view) const {
    const auto pane = state.view_tiles.find(view);
    if (pane == state.view_tiles.end()) return std::nullopt;
    const std::optional<TileId> parent = tree.parent_of(pane->second);
    if (!parent || tree.get(*parent)->tabs() == nullptr) return std::nullopt;
    return parent;
}

// For the current tabs, the focused view's group wins; the hovered tab is consulted only if there
// is no focus or the focused view sits in no group. The sibling targets name no group to join and
// give nothing.
std::optional<TileId> ViewerWorkspace::resolve_tabs_target(const DockTarget& target) const {
    return std::visit(vorrik_utils::Overloaded{
                          [&](const DockTarget::CurrentTabs&) -> std::optional<TileId> {
                              if (state.focused) {
                                  if (const std::optional<TileId> tabs = tabs_holding(*state.focused)) return tabs;
                              }
                              if (!state.hovered_tab) return std::nullopt;
                              // The hovered tab may be a container, so its first view stands for
                              // it.
                              const std::optional<view::ViewId> hovered = first_view_in_tile(tree, *state.hovered_tab);
                              return hovered ? tabs_holding(*hovered) : std::nullopt;
                          },
                          [&](const DockTarget::TabsContaining& at) { return tabs_holding(at.view); },
                          [](const DockTarget::SiblingOf&) -> std::optional<TileId> { return std::nullopt; },
                          [](const DockTarget::AutoSibling&) -> std::optional<TileId> { return std::nullopt; }},
                      target.target);
}

// The view is materialized first, so if that throws, no title has been allocated and no pane
// inserted. The returned pane has no parent yet; the caller must attach it.
TileId ViewerWorkspace::insert_declared_pane(rp::World& world, const ViewDeclaration& declaration) {
    try {
        view::materialize_view(world, declaration, state.view_entities);
    } catch (const view::MaterializeViewError& error) {
        throw ViewLifecycleError::materialize(error);
    }
    return tree.insert_pane(
        ViewInstance{state.titles.allocate(declaration.title, declaration.id), declaration.identity, declaration.id});
}

// Wraps the pane in a new tab group and returns that group, which the caller still has to link
// into the tree.
TileId ViewerWorkspace::place_pane(const ViewDeclaration& declaration, TileId pane) {
    state.view_tiles[declaration.id] = pane;
    state.focused = declaration.id;
    return tree.insert_tabs({pane});
}

view::ViewId ViewerWorkspace::show_declaration_in_tabs(rp::World& world, const ViewDeclaration& declaration,
                                                       TileId tabs) {
    // Checked before anything is spawned, so a failure leaves no entity and
    // no title behind.
    const Tile* group = tree.get(tabs);
    if (group == nullptr || group->tabs() == nullptr) {
        throw ViewLifecycleError::dock_target_unavailable(DockTarget{DockTarget::CurrentTabs{}});
    }
    const TileId pane = insert_declared_pane(world, declaration);
    // Looked up again rather than through the earlier pointer, since inserting the pane has
    // changed the tree in between.
    Tabs& into = *tree.get(tabs)->tabs();
    into.children.push_back(pane);
    into.active = pane;
    state.view_tiles[declaration.id] = pane;
    state.focused = declaration.id;
    return declaration.id;
}

namespace {

/// The direction of a new split around a tile last laid out as `area`.
LinearDir split_direction(const std::optional<Rect>& area) {
    // Splits along the longer side: 300 wide by 500 high gives Vertical, while a square or an
    // unknown area gives Horizontal.
    return area && area->max_x - area->min_x < area->max_y - area->min_y ? LinearDir::Vertical : LinearDir::Horizontal;
}

}  // namespace

view::ViewId ViewerWorkspace::show_declaration_as_root(rp::World& world, const ViewDeclaration& declaration) {
    const std::optional<TileId> old_root = tree.root();
    const TileId group = place_pane(declaration, insert_declared_pane(world, declaration));
    if (!old_root || !tree.contains(*old_root)) {
        tree.set_root(group);
    } else {
        // The tree that was there stays beside the new group: dropping it
        // would leave its views' entities alive and their titles held.
        tree.set_root(tree.insert_linear(split_direction(tree.rect(*old_root)), {*old_root, group}));
    }
    return declaration.id;
}

view::ViewId ViewerWorkspace::show_beside(rp::World& world, const ViewDeclaration& declaration,
                                          view::ViewId reference) {
    const DockTarget target{DockTarget::SiblingOf{reference}};
    const std::optional<TileId> tabs = tabs_holding(reference);
    if (!tabs) throw ViewLifecycleError::dock_target_unavailable(target);
    const std::optional<TileId> outer = tree.parent_of(*tabs);
    // A group outside the tree has no place for a split: refused before
    // anything is spawned.
    if (!outer && tree.root() != tabs) throw ViewLifecycleError::dock_target_unavailable(target);

    // Read before the tree changes, while the rect still belongs to the group's present place.
    const std::optional<Rect> area = tree.rect(*tabs);
    const TileId group = place_pane(declaration, insert_declared_pane(world, declaration));
    if (Linear* split = outer ? tree.get(*outer)->linear() : nullptr) {
        const auto at = std::find(split->children.begin(), split->children.end(), *tabs);
        // The parent is already a split, so the group joins it right after the reference, in that
        // split's own direction. No nested split is made.
        split->children.insert(at + 1, group);
        // The new group starts with the same share as its neighbour: if that one holds 2, both
        // hold 2 afterwards. Without a stored share none is written.
        if (split->shares.contains(*tabs)) split->shares[group] = split->shares[*tabs];
        return declaration.id;
    }
    // Reached when the group is the root or its parent is not a split. The new split starts empty
    // and takes the group's place before it lists the group as a child, so the group is not a
    // child of two tiles during the replacement.
    const TileId split = tree.insert_linear(split_direction(area), {});
    tree.replace_child(*tabs, split);
    tree.get(split)->linear()->children = {*tabs, group};
    return declaration.id;
}

// Picks the visible pane of the same identity whose parent covers the largest area. Parents of 400
// by 300 and 200 by 300 score 120000 and 60000, so the first wins. Equal scores go to the lower
// view id, which makes the result independent of the iteration order.
std::optional<view::ViewId> ViewerWorkspace::auto_sibling_reference(const ViewDeclaration& declaration) const {
    std::optional<view::ViewId> best;
    float best_score = 0.0f;
    for (const auto& [id, tile] : tree.all()) {
        const ViewInstance* pane = tile.pane();
        if (pane == nullptr || !(pane->identity == declaration.identity) || !tree.is_visible(id)) continue;
        const std::optional<TileId> parent = tree.parent_of(id);
        if (!parent) continue;
        const std::optional<Rect> area = tree.rect(*parent);
        // A parent that has not been laid out scores 0 but can still be chosen if nothing scores
        // higher.
        const float score = area ? (area->max_x - area->min_x) * (area->max_y - area->min_y) : 0.0f;
        if (!best || score > best_score || (score == best_score && pane->id < *best)) {
            best = pane->id;
            best_score = score;
        }
    }
    return best;
}

}  // namespace tarquen_editor::workspace

/*
 * Keeps a tree of panes and containers in a map keyed by id, with containers naming their children
 * by id and no parent link stored. A parent is found by searching the tiles, so edits look it up
 * again after each change to the tree. Structural moves share one pattern: refuse a move that
 * would put a tile below itself, detach the tile, then insert it at its new place. Sizes in a
 * linear split are relative shares, and dragging a separator turns pixels into shares using the
 * rectangle from the latest layout pass.
 */
#include <tarquen_editor/workspace/tiles.hpp>

#include <vorrik_utils/overloaded.hpp>

#include <algorithm>
#include <utility>

namespace tarquen_editor::workspace {

using vorrik_utils::Overloaded;

// A child without an entry weighs 1, so the map need not be filled when a split is built. Shares
// are relative: 1 and 3 give a quarter and three quarters.
float Linear::share(TileId child) const {
    const auto found = shares.find(child);
    return found == shares.end() ? 1.0f : found->second;
}

// Returns a copy, so the caller may edit the tree while walking it. A pane gives an empty list,
// and a grid gives its occupied cells in order, which loses the cell positions.
std::vector<TileId> Tile::children() const {
    const Container* held = container();
    if (held == nullptr) return {};
    return std::visit(Overloaded{[](const Tabs& tabs) { return tabs.children; },
                                 [](const Linear& linear) { return linear.children; },
                                 [](const Grid& grid) {
                                     std::vector<TileId> occupied;
                                     for (const std::optional<TileId>& cell : grid.cells) {
                                         if (cell) occupied.push_back(*cell);
                                     }
                                     return occupied;
                                 }},
                      *held);
}

// Ids come from a counter, so removing a tile does not free its id for a later insert. The new
// tile is neither root nor anyone's child until something else links it.
TileId Tiles::insert(Tile tile) {
    const TileId id{next_id_++};
    tiles_.emplace(id, std::move(tile));
    return id;
}

TileId Tiles::insert_pane(ViewInstance pane) { return insert(Tile{std::move(pane)}); }

TileId Tiles::insert_tabs(std::vector<TileId> children) {
    Tabs tabs{std::move(children), std::nullopt};
    // The first child starts active; an empty group has no active tab.
    if (!tabs.children.empty()) tabs.active = tabs.children.front();
    return insert(Tile{Container{std::move(tabs)}});
}

TileId Tiles::insert_linear(LinearDir dir, std::vector<TileId> children) {
    return insert(Tile{Container{Linear{dir, std::move(children), {}}}});
}

TileId Tiles::insert_grid(std::vector<std::optional<TileId>> cells) {
    return insert(Tile{Container{Grid{std::move(cells)}}});
}

const Tile* Tiles::get(TileId id) const {
    const auto found = tiles_.find(id);
    return found == tiles_.end() ? nullptr : &found->second;
}

Tile* Tiles::get(TileId id) {
    const auto found = tiles_.find(id);
    return found == tiles_.end() ? nullptr : &found->second;
}

// Hidden ids are the ones stored, so a tile is visible unless it was hidden. The flag stays with
// the id when the tile is moved.
void Tiles::set_visible(TileId id, bool visible) {
    if (visible) {
        invisible_.erase(id);
    } else {
        invisible_.insert(id);
    }
}

bool Tile::has_child(TileId id) const {
    bool found = false;
    for_each_child([&](TileId child) { found = found || child == id; });
    return found;
}

// Searches the tiles and returns the first that lists the id, which relies on a tile having at
// most one parent. Callers that climb the tree repeat this search at each level.
std::optional<TileId> Tiles::parent_of(TileId id) const {
    for (const auto& [parent, tile] : tiles_) {
        if (tile.has_child(id)) return parent;
    }
    return std::nullopt;
}

// Appends the tile before its descendants and skips ids that have no tile. The recursion has no
// guard against cycles, so the tree must not contain one.
void Tiles::collect(TileId id, std::vector<TileId>& out) const {
    const Tile* tile = get(id);
    if (tile == nullptr) return;
    out.push_back(id);
    tile->for_each_child([&](TileId child) { collect(child, out); });
}

std::vector<TileId> Tiles::remove(TileId id) {
    // Unlink first, so the surviving parent keeps no reference to an erased tile. The subtree is
    // then gathered in full before erasing, since the walk needs the containers still in the map.
    detach(id);
    std::vector<TileId> removed;
    collect(id, removed);
    for (const TileId gone : removed) {
        tiles_.erase(gone);
        invisible_.erase(gone);
        rects_.erase(gone);
    }
    return removed;
}

// Unlinks the tile from the root slot and from its parent but leaves it and its subtree in the
// map, ready to be inserted elsewhere. A parent left empty is not removed.
void Tiles::detach(TileId id) {
    if (root_ == id) root_.reset();
    const std::optional<TileId> parent = parent_of(id);
    if (!parent) return;
    std::visit(Overloaded{[id](Tabs& tabs) {
                              const auto at = std::find(tabs.children.begin(), tabs.children.end(), id);
                              // The position is taken before the erase because it picks the next
                              // active tab. With A, B, C, removing active B (index 1) activates C,
                              // while removing active C (index 2) is clamped to 1 and activates B.
                              const auto index = static_cast<std::size_t>(at - tabs.children.begin());
                              tabs.children.erase(at);
                              if (tabs.active != id) return;
                              // The neighbour takes the place of the removed active tab.
                              tabs.active.reset();
                              if (!tabs.children.empty()) tabs.active = tabs.children[std::min(index, tabs.children.size() - 1)];
                          },
                          [id](Linear& linear) {
                              std::erase(linear.children, id);
                              // Dropping the share means the tile starts again at weight 1 unless
                              // its next parent sets one.
                              linear.shares.erase(id);
                          },
                          [id](Grid& grid) {
                              for (std::optional<TileId>& cell : grid.cells) {
                                  // The cell is emptied rather than erased, so the other cells
                                  // keep their positions.
                                  if (cell == id) cell.reset();
                              }
                          }},
               *get(*parent)->container());
}

// Puts the new child in the exact slot of the old one, including root, active tab and share. The
// old tile stays in the map without a parent, so the caller must place or remove it.
void Tiles::replace_child(TileId old, TileId child) {
    if (root_ == old) root_ = child;
    const std::optional<TileId> parent = parent_of(old);
    if (!parent) return;
    std::visit(Overloaded{[&](Tabs& tabs) {
                              std::replace(tabs.children.begin(), tabs.children.end(), old, child);
                              if (tabs.active == old) tabs.active = child;
                          },
                          [&](Linear& linear) {
                              std::replace(linear.children.begin(), linear.children.end(), old, child);
                              if (const auto share = linear.shares.find(old); share != linear.shares.end()) {
                                  linear.shares[child] = share->second;
                                  linear.shares.erase(old);
                              }
                          },
                          [&](Grid& grid) { std::replace(grid.cells.begin(), grid.cells.end(), std::optional(old), std::optional(child)); }},
               *get(*parent)->container());
}

// Climbs to the root and activates, in each tab group on the way, the branch that leads to the
// tile. Other containers are passed through unchanged.
void Tiles::make_active(TileId id) {
    TileId child = id;
    for (std::optional<TileId> parent = parent_of(child); parent; parent = parent_of(child)) {
        if (Tabs* tabs = get(*parent)->tabs()) tabs->active = child;
        child = *parent;
    }
}

namespace {

/// Whether `inner` is `outer` or lies below it.
bool within(const Tiles& tiles, TileId inner, TileId outer) {
    for (std::optional<TileId> at = inner; at; at = tiles.parent_of(*at)) {
        if (*at == outer) return true;
    }
    return false;
}

}  // namespace

void Tiles::move_to_tabs(TileId id, TileId tabs, std::size_t index) {
    // The last test also covers a group dropped on itself, since a tile counts as within itself.
    if (!contains(id) || get(tabs) == nullptr || get(tabs)->tabs() == nullptr || within(*this, tabs, id)) return;
    {
        const std::vector<TileId>& children = get(tabs)->tabs()->children;
        const auto at = std::find(children.begin(), children.end(), id);
        // Moving right within the group: the tile's own slot goes first.
        if (at != children.end() && static_cast<std::size_t>(at - children.begin()) < index) --index;
    }
    detach(id);
    Tabs& group = *get(tabs)->tabs();
    index = std::min(index, group.children.size());
    group.children.insert(group.children.begin() + static_cast<std::ptrdiff_t>(index), id);
    // Set last, because detaching from this same group may have activated a neighbour.
    group.active = id;
}

void Tiles::move_beside(TileId id, TileId target, Side side) {
    if (!contains(id) || !contains(target) || within(*this, target, id)) return;
    detach(id);
    const LinearDir dir = side == Side::Left || side == Side::Right ? LinearDir::Horizontal : LinearDir::Vertical;
    const bool before = side == Side::Left || side == Side::Top;
    // Looked up after the detach, so the positions found below already reflect the tile's removal.
    const std::optional<TileId> parent = parent_of(target);
    // A parent split in the same direction is extended instead of nesting another one.
    if (Linear* split = parent ? get(*parent)->linear() : nullptr; split != nullptr && split->dir == dir) {
        // The target's share is divided between the two, so a target of 1 becomes 0.5 and 0.5 and
        // the total is unchanged by the insertion.
        const float half = split->share(target) / 2.0f;
        auto at = std::find(split->children.begin(), split->children.end(), target);
        split->children.insert(before ? at : at + 1, id);
        split->shares[target] = half;
        split->shares[id] = half;
        return;
    }
    // The new split starts empty so that the search for the target's parent finds the old parent,
    // not the split. The children are filled in after the split has taken the target's slot.
    const TileId split = insert_linear(dir, {});
    replace_child(target, split);
    get(split)->linear()->children = before ? std::vector{id, target} : std::vector{target, id};
}

// Boundary n lies between children n and n + 1. What one gains the other loses, so the remaining
// children keep their sizes.
void Tiles::move_share(TileId linear, std::size_t boundary, float amount) {
    Tile* tile = get(linear);
    Linear* split = tile == nullptr ? nullptr : tile->linear();
    if (split == nullptr || boundary + 1 >= split->children.size()) return;
    const TileId first = split->children[boundary];
    const TileId second = split->children[boundary + 1];
    const float a = split->share(first);
    const float b = split->share(second);
    // Neither share can fall below zero: with shares 1 and 1, an amount of 1.5 is cut to 1 and
    // gives 2 and 0.
    const float moved = std::clamp(amount, -a, b);
    split->shares[first] = a + moved;
    split->shares[second] = b - moved;
}

void Tiles::drag_separator(TileId linear, std::size_t boundary, float delta, float gap) {
    const Tile* tile = get(linear);
    const Linear* split = tile == nullptr ? nullptr : tile->linear();
    // Without a rectangle from the current pass there is no pixel scale, and the drag is ignored.
    const std::optional<Rect> area = rect(linear);
    if (split == nullptr || !area) return;
    float sum = 0.0f;
    std::size_t shown = 0;
    for (const TileId child : split->children) {
        if (!is_visible(child)) continue;
        sum += split->share(child);
        ++shown;
    }
    const float extent = split->dir == LinearDir::Horizontal ? area->max_x - area->min_x : area->max_y - area->min_y;
    const float available = extent - gap * static_cast<float>(shown > 0 ? shown - 1 : 0);
    if (available <= 0.0f || sum <= 0.0f) return;
    // Pixels become shares in the ratio used to lay the split out. For width 410, gap 10 and two
    // shares of 1, a delta of 100 gives 100 / 400 * 2 = 0.5, so the sizes go from 200 and 200 to
    // 300 and 100.
    move_share(linear, boundary, delta / available * sum);
}

std::optional<Rect> Tiles::rect(TileId id) const {
    const auto found = rects_.find(id);
    // Rectangles from earlier passes remain stored, but their stamp no longer matches, so a tile
    // skipped by the latest layout has none.
    if (found == rects_.end() || found->second.pass != pass_) return std::nullopt;
    return found->second.rect;
}

// Searches depth first in child order, ignoring visibility and the active tab.
std::optional<ViewInstance> first_view_instance_in_tile(const Tiles& tiles, TileId id) {
    const Tile* tile = tiles.get(id);
    if (tile == nullptr) return std::nullopt;
    if (const ViewInstance* pane = tile->pane()) return *pane;
    std::optional<ViewInstance> found;
    tile->for_each_child([&](TileId child) {
        if (!found) found = first_view_instance_in_tile(tiles, child);
    });
    return found;
}

std::optional<view::ViewId> first_view_in_tile(const Tiles& tiles, TileId id) {
    const std::optional<ViewInstance> found = first_view_instance_in_tile(tiles, id);
    if (!found) return std::nullopt;
    return found->id;
}

}  // namespace tarquen_editor::workspace

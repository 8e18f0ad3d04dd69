/*
 * Rewrites a tile tree in place under the control of the option flags. The recursion simplifies
 * the children first, stores the rebuilt child list in the container, and then prunes the
 * container, replaces it by its single child or keeps it. Because a visit can put another tile
 * where the old one stood, a parent records the id the visit returned, not the one it passed in. A
 * final sweep drops the tiles that the root no longer reaches.
 */
#include <tarquen_editor/workspace/tiles.hpp>

#include <vorrik_utils/overloaded.hpp>

#include <set>
#include <utility>

namespace tarquen_editor::workspace {

// Drops the tile, its visibility mark and its rectangle together, but leaves parent lists and
// root_ alone: the caller must see to it that the tree no longer names the id.
void Tiles::erase(TileId id) {
    tiles_.erase(id);
    invisible_.erase(id);
    rects_.erase(id);
}

/// One pass of the simplification rules, bottom up. `visit` answers the
/// tile that now stands where the visited one stood, or nothing when it
/// went away.
class Simplifier {
public:
    enum class Parent { None, Tabs, Other };

    Simplifier(Tiles& tiles, const SimplificationOptions& options) : tiles_(tiles), options_(options) {}

    std::optional<TileId> visit(TileId id, Parent parent) {
        Tile* tile = tiles_.get(id);
        if (tile == nullptr) return std::nullopt;
        if (tile->pane() != nullptr) {
            // The returned id is the new group's, so the parent stores the group where the bare
            // pane stood.
            if (options_.all_panes_must_have_tabs && parent != Parent::Tabs) return tiles_.insert_tabs({id});
            return id;
        }
        std::vector<TileId> children;
        bool is_tabs = false;
        std::visit(vorrik_utils::Overloaded{[&](Tabs&) {
                                                is_tabs = true;
                                                children = simplify_tabs(id);
                                            },
                                            [&](Linear&) { children = simplify_linear(id); },
                                            [&](Grid&) { children = simplify_grid(id); }},
                   *tile->container());

        if (children.empty()) {
            if (is_tabs ? options_.prune_empty_tabs : options_.prune_empty_containers) {
                tiles_.erase(id);
                return std::nullopt;
            }
            return id;
        }
        if (children.size() == 1 && (is_tabs ? options_.prune_single_child_tabs : options_.prune_single_child_containers)) {
            const TileId only = children.front();
            const bool lone_pane = tiles_.get(only)->pane() != nullptr;
            // Without this exit the group would be erased and the visit below would wrap the pane
            // in a fresh one, changing the group's id on every pass.
            if (is_tabs && lone_pane && options_.all_panes_must_have_tabs && parent != Parent::Tabs) return id;
            tiles_.erase(id);
            // The child takes this container's place and is judged again under the new parent: a
            // one-pane group kept under a split can be unwrapped once it stands in Tabs.
            return visit(only, parent);
        }
        return id;
    }

private:
    // The container is looked up again after each child: visiting inserts
    // tiles, which std::map does without moving the others.
    std::vector<TileId> simplify_tabs(TileId id) {
        const Tabs before = *tiles_.get(id)->tabs();
        Tabs after;
        for (const TileId child : before.children) {
            const std::optional<TileId> kept = visit(child, Parent::Tabs);
            if (!kept) continue;
            after.children.push_back(*kept);
            // The active tab may have been replaced during its visit, so the selection follows the
            // new id.
            if (before.active == child) after.active = kept;
        }
        // When the active tab went away, the first remaining one takes over; an empty group keeps
        // no active tab.
        if (!after.active && !after.children.empty()) after.active = after.children.front();
        *tiles_.get(id)->tabs() = after;
        return after.children;
    }

    std::vector<TileId> simplify_linear(TileId id) {
        const Linear before = *tiles_.get(id)->linear();
        Linear after{before.dir, {}, {}};
        for (const TileId child : before.children) {
            const std::optional<TileId> kept = visit(child, Parent::Other);
            if (!kept) continue;
            const float share = before.share(child);
            const Linear* nested = tiles_.get(*kept)->linear();
            if (options_.join_nested_linear_containers && nested != nullptr && nested->dir == before.dir) {
                // The nested split's children divide its share between them.
                float sum = 0.0f;
                for (const TileId inner : nested->children) sum += nested->share(inner);
                for (const TileId inner : nested->children) {
                    after.children.push_back(inner);
                    // With a share of 2 and inner shares 1 and 3, the sum is 4 and the children
                    // get 0.5 and 1.5. A sum of zero would divide by zero, so the children then
                    // get the whole share each.
                    after.shares[inner] = sum > 0.0f ? share * nested->share(inner) / sum : share;
                }
                // The nested pointer refers into this tile, so the erase has to wait until both
                // loops have read it.
                tiles_.erase(*kept);
                continue;
            }
            after.children.push_back(*kept);
            // A child without an explicit share stays without one.
            if (before.shares.contains(child)) after.shares[*kept] = share;
        }
        *tiles_.get(id)->linear() = after;
        return after.children;
    }

    std::vector<TileId> simplify_grid(TileId id) {
        const Grid before = *tiles_.get(id)->grid();
        Grid after;
        for (const std::optional<TileId>& cell : before.cells) {
            // Empty cells are closed up: {a, none, b} becomes {a, b}.
            if (!cell) continue;
            if (const std::optional<TileId> kept = visit(*cell, Parent::Other)) after.cells.push_back(kept);
        }
        *tiles_.get(id)->grid() = after;
        return tiles_.get(id)->children();
    }

    Tiles& tiles_;
    const SimplificationOptions& options_;
};

void Tiles::simplify(const SimplificationOptions& options) {
    if (root_) root_ = Simplifier(*this, options).visit(*root_, Simplifier::Parent::None);
    std::vector<TileId> reachable;
    if (root_) collect(*root_, reachable);
    const std::set<TileId> kept(reachable.begin(), reachable.end());
    // Ids are gathered first because erasing during the loop would invalidate its iterator.
    std::vector<TileId> unreachable;
    for (const auto& [id, tile] : tiles_) {
        if (!kept.contains(id)) unreachable.push_back(id);
    }
    for (const TileId id : unreachable) erase(id);
}

}  // namespace tarquen_editor::workspace

#pragma once

// The workspace's tile tree: panes holding view instances and containers
// (tab groups, linear splits with shares, grids) that arrange them. Pure
// data, no GUI calls: the drawing code reads the rectangles `layout` gives
// and turns pointer input into the operations below (resizing a split,
// dropping a tab into a group or beside a tile).

#include <tarquen_editor/geometry.hpp>
#include <tarquen_editor/workspace/view_instance.hpp>

#include <fmt/format.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <variant>
#include <vector>

namespace tarquen_editor::workspace {

/// A tile's address in its tree: never reused within the tree. Displays as
/// "Tile(n)".
struct TileId {
    std::uint64_t value = 0;
    friend constexpr auto operator<=>(TileId, TileId) noexcept = default;
};

using Rect = LogicalRect;

enum class LinearDir { Horizontal, Vertical };

/// Tab group: one child shown at a time, under a tab bar.
struct Tabs {
    std::vector<TileId> children;
    std::optional<TileId> active;
};

/// Children side by side (horizontal) or stacked (vertical). A child
/// without a recorded share has share 1.0.
struct Linear {
    LinearDir dir = LinearDir::Horizontal;
    std::vector<TileId> children;
    std::map<TileId, float> shares;

    float share(TileId child) const;
};

/// Cells in rows; no layout declaration makes one.
struct Grid {
    std::vector<std::optional<TileId>> cells;
};

using Container = std::variant<Tabs, Linear, Grid>;

struct Tile {
    std::variant<ViewInstance, Container> kind;

    const ViewInstance* pane() const noexcept { return std::get_if<ViewInstance>(&kind); }
    const Container* container() const noexcept { return std::get_if<Container>(&kind); }
    Container* container() noexcept { return std::get_if<Container>(&kind); }
    const Tabs* tabs() const noexcept { return held<Tabs>(); }
    Tabs* tabs() noexcept { return held<Tabs>(); }
    const Linear* linear() const noexcept { return held<Linear>(); }
    Linear* linear() noexcept { return held<Linear>(); }
    const Grid* grid() const noexcept { return held<Grid>(); }
    Grid* grid() noexcept { return held<Grid>(); }
    /// The children in order (a grid's occupied cells).
    std::vector<TileId> children() const;
    /// Calls `f` with each child in order, allocating nothing.
    template <class F>
    void for_each_child(F&& f) const {
        if (const Tabs* group = tabs()) {
            for (const TileId child : group->children) f(child);
        } else if (const Linear* split = linear()) {
            for (const TileId child : split->children) f(child);
        } else if (const Grid* cells = grid()) {
            for (const std::optional<TileId>& cell : cells->cells) {
                if (cell) f(*cell);
            }
        }
    }
    bool has_child(TileId id) const;

private:
    template <class C>
    const C* held() const noexcept {
        const Container* of = container();
        return of == nullptr ? nullptr : std::get_if<C>(of);
    }
    template <class C>
    C* held() noexcept {
        Container* of = container();
        return of == nullptr ? nullptr : std::get_if<C>(of);
    }
};

/// Where a dropped tile goes beside another one.
enum class Side { Left, Right, Top, Bottom };

/// What `simplify` does; every rule is on by default.
struct SimplificationOptions {
    bool prune_empty_tabs = true;
    bool prune_empty_containers = true;
    bool prune_single_child_tabs = true;
    bool prune_single_child_containers = true;
    /// Keeps a tab group whose only child is a pane (unless it sits directly
    /// in another tab group) and wraps a pane found outside one.
    bool all_panes_must_have_tabs = true;
    bool join_nested_linear_containers = true;
};

class Tiles {
public:
    /// The same for every workspace, so the GUI keys the tree's remembered
    /// interaction state consistently across rebuilds.
    static constexpr std::string_view kTreeId = "tarquen_editor_workspace";

    TileId insert_pane(ViewInstance pane);
    TileId insert_tabs(std::vector<TileId> children);
    TileId insert_linear(LinearDir dir, std::vector<TileId> children);
    TileId insert_grid(std::vector<std::optional<TileId>> cells);

    const Tile* get(TileId id) const;
    Tile* get(TileId id);
    bool contains(TileId id) const { return tiles_.contains(id); }
    bool empty() const noexcept { return tiles_.empty(); }
    const std::map<TileId, Tile>& all() const noexcept { return tiles_; }

    std::optional<TileId> root() const noexcept { return root_; }
    void set_root(std::optional<TileId> root) { root_ = root; }

    bool is_visible(TileId id) const { return !invisible_.contains(id); }
    void set_visible(TileId id, bool visible);
    /// Whether the tile is there, visible, and shows a visible pane: a
    /// container whose panes are all hidden takes no room in a layout (an
    /// empty container keeps its room).
    bool shows_a_pane(TileId id) const;
    const std::set<TileId>& invisible() const noexcept { return invisible_; }

    /// The container that lists `id` as a child.
    std::optional<TileId> parent_of(TileId id) const;

    /// Removes the tile and everything below it, detaching it from its
    /// parent first (or clearing the root). Returns the removed tiles.
    std::vector<TileId> remove(TileId id);
    /// Takes the tile out of its parent (or the root) without removing it.
    void detach(TileId id);
    /// Puts `child` in `parent`'s place of `old` (a tab group's active tab
    /// and a split's share follow), or makes it the root when `old` was.
    void replace_child(TileId old, TileId child);

    /// Makes the tile the active tab of its group, and every group above
    /// it show the way down to it.
    void make_active(TileId id);

    /// Drop into a tab group: moves the tile (from wherever it is) to
    /// `index` of the group's children (clamped), active.
    void move_to_tabs(TileId id, TileId tabs, std::size_t index);
    /// Drop beside a tile: moves `id` next to `target` in a new split of the
    /// side's direction, or into the target's split when it already runs
    /// that way (the target's share is halved between the two).
    void move_beside(TileId id, TileId target, Side side);

    /// Resizing: moves `amount` share units from child `boundary + 1` of the
    /// split to child `boundary` (negative the other way), neither below
    /// zero, so the sum stays.
    void move_share(TileId linear, std::size_t boundary, float amount);
    /// The same as a pointer drag of `delta` points along the split, measured
    /// on its last laid-out rectangle.
    void drag_separator(TileId linear, std::size_t boundary, float delta, float gap);

    /// Applies the simplification rules from the root, then drops the
    /// tiles the root no longer reaches.
    void simplify(const SimplificationOptions& options = {});

    /// Gives every shown tile its rectangle: the root fills `rect`, a tab
    /// group's shown child fills it below a tab bar of `tab_bar_height`, a
    /// split divides its extent less `gap` between neighbours by shares, a
    /// grid fills rows of equal cells. Invisible tiles, tabs behind the
    /// shown one and what lies below them get none. Allocates nothing once
    /// every tile has been laid out before.
    void layout(Rect rect, float gap, float tab_bar_height);
    /// The tile's rectangle of the last layout.
    std::optional<Rect> rect(TileId id) const;

private:
    friend class Simplifier;

    TileId insert(Tile tile);
    void collect(TileId id, std::vector<TileId>& out) const;
    void lay_out(TileId id, Rect rect, float gap, float tab_bar_height);
    /// Forgets the tile alone, leaving its children in the tree.
    void erase(TileId id);

    std::map<TileId, Tile> tiles_;
    std::optional<TileId> root_;
    std::set<TileId> invisible_;
    /// Rectangles stay allocated between layouts; one is current when it
    /// was set by the latest pass, so laying out allocates nothing once
    /// every tile has had a rectangle.
    struct LaidOut {
        Rect rect;
        std::uint64_t pass = 0;
    };
    std::map<TileId, LaidOut> rects_;
    std::uint64_t pass_ = 0;
    std::uint64_t next_id_ = 1;
};

/// The view of the first pane under the tile, depth first (a grid by its
/// occupied cells); nothing for a missing tile.
std::optional<view::ViewId> first_view_in_tile(const Tiles& tiles, TileId id);
std::optional<ViewInstance> first_view_instance_in_tile(const Tiles& tiles, TileId id);

}  // namespace tarquen_editor::workspace

template <>
struct fmt::formatter<tarquen_editor::workspace::TileId> : fmt::formatter<std::string_view> {
    auto format(tarquen_editor::workspace::TileId id, fmt::format_context& context) const {
        return fmt::format_to(context.out(), "Tile({})", id.value);
    }
};

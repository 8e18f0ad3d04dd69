/*
 * Turns the tile tree into rectangles, working down from the root and dividing each container's
 * area among the children that have something to show. Each pass has its own number, stamped on
 * the rectangles it writes, which makes those of skipped tiles stale without clearing them. A tab
 * group lays out a single child, while linear splits and grids share their area among all the
 * children shown.
 */
#include <tarquen_editor/workspace/tiles.hpp>

#include <vorrik_utils/overloaded.hpp>

#include <algorithm>
#include <cmath>

namespace tarquen_editor::workspace {

void Tiles::layout(Rect rect, float gap, float tab_bar_height) {
    // Advanced even when the root is missing or hidden, so that old rectangles expire then too.
    ++pass_;
    if (root_ && is_visible(*root_)) lay_out(*root_, rect, gap, tab_bar_height);
}

// Decides whether a tile takes up room in its parent. A container whose children are all hidden
// gives its room to its siblings.
bool Tiles::shows_a_pane(TileId id) const {
    const Tile* tile = get(id);
    if (tile == nullptr || !is_visible(id)) return false;
    if (tile->container() == nullptr) return true;
    // An empty container keeps its room: it is where panes are dropped.
    bool has_children = false;
    bool shows = false;
    tile->for_each_child([&](TileId child) {
        has_children = true;
        shows = shows || shows_a_pane(child);
    });
    return shows || !has_children;
}

void Tiles::lay_out(TileId id, Rect rect, float gap, float tab_bar_height) {
    const Tile* tile = get(id);
    if (tile == nullptr) return;
    // Recorded before the container is examined, so an empty container also gets a rectangle.
    rects_[id] = LaidOut{rect, pass_};
    const Container* container = tile->container();
    if (container == nullptr) return;
    const auto shown = [&](TileId child) { return shows_a_pane(child); };

    std::visit(
        vorrik_utils::Overloaded{
            [&](const Tabs& tabs) {
                // The active tab, or the first visible one when it is hidden.
                std::optional<TileId> front;
                if (tabs.active && shown(*tabs.active) && tile->has_child(*tabs.active)) front = tabs.active;
                for (auto child = tabs.children.begin(); !front && child != tabs.children.end(); ++child) {
                    if (shown(*child)) front = *child;
                }
                if (!front) return;
                // In an area shorter than the tab bar the content shrinks to zero height instead
                // of turning upside down: for y from 0 to 20 and a bar of 30, the top is 20.
                const float top = std::min(rect.min_y + tab_bar_height, rect.max_y);
                lay_out(*front, Rect{rect.min_x, top, rect.max_x, rect.max_y}, gap, tab_bar_height);
            },
            [&](const Linear& linear) {
                std::size_t count = 0;
                float sum = 0.0f;
                for (const TileId child : linear.children) {
                    if (!shown(child)) continue;
                    ++count;
                    sum += linear.share(child);
                }
                if (count == 0) return;
                const bool horizontal = linear.dir == LinearDir::Horizontal;
                const float extent = horizontal ? rect.max_x - rect.min_x : rect.max_y - rect.min_y;
                const float n = static_cast<float>(count);
                // Gaps are taken out before the shares are applied, and the floor of zero prevents
                // negative sizes in a narrow area.
                const float available = std::max(0.0f, extent - gap * (n - 1.0f));
                float at = horizontal ? rect.min_x : rect.min_y;
                for (const TileId child : linear.children) {
                    if (!shown(child)) continue;
                    // For width 410, gap 10 and shares 3 and 1, the sizes are 300 and 100 and the
                    // second child starts at 310. If the shares add up to zero, the space is split
                    // equally, which avoids dividing by zero.
                    const float size = sum > 0.0f ? available * linear.share(child) / sum : available / n;
                    const Rect part = horizontal ? Rect{at, rect.min_y, at + size, rect.max_y}
                                                 : Rect{rect.min_x, at, rect.max_x, at + size};
                    lay_out(child, part, gap, tab_bar_height);
                    at += size + gap;
                }
            },
            [&](const Grid&) {
                std::size_t count = 0;
                tile->for_each_child([&](TileId child) { count += shown(child) ? 1 : 0; });
                if (count == 0) return;
                // The grid is kept near square, and the row count rounds up: 5 children give 3
                // columns and (5 + 2) / 3 = 2 rows. A zero count has returned above, so there is
                // at least one column to divide by.
                const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
                const std::size_t rows = (count + columns - 1) / columns;
                const float width =
                    (rect.max_x - rect.min_x - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
                const float height =
                    (rect.max_y - rect.min_y - gap * static_cast<float>(rows - 1)) / static_cast<float>(rows);
                // Counts shown children only, so hidden ones leave no hole and the rest fill the
                // rows from left to right.
                std::size_t i = 0;
                tile->for_each_child([&](TileId child) {
                    if (!shown(child)) return;
                    const float x = rect.min_x + static_cast<float>(i % columns) * (width + gap);
                    const float y = rect.min_y + static_cast<float>(i / columns) * (height + gap);
                    lay_out(child, Rect{x, y, x + width, y + height}, gap, tab_bar_height);
                    ++i;
                });
            }},
        *container);
}

}  // namespace tarquen_editor::workspace

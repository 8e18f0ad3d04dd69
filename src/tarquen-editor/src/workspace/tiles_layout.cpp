#include <tarquen_editor/workspace/tiles.hpp>

#include <vorrik_utils/overloaded.hpp>

#include <algorithm>
#include <cmath>

namespace tarquen_editor::workspace {

void Tiles::layout(Rect rect, float gap, float tab_bar_height) {
    rects_.clear();
    if (root_ && is_visible(*root_)) lay_out(*root_, rect, gap, tab_bar_height);
}

void Tiles::lay_out(TileId id, Rect rect, float gap, float tab_bar_height) {
    const Tile* tile = get(id);
    if (tile == nullptr) return;
    rects_[id] = rect;
    const Container* container = tile->container();
    if (container == nullptr) return;

    std::visit(
        vorrik_utils::Overloaded{
            [&](const Tabs& tabs) {
                // The active tab, or the first visible one when it is hidden.
                std::optional<TileId> shown;
                if (tabs.active && is_visible(*tabs.active) &&
                    std::find(tabs.children.begin(), tabs.children.end(), *tabs.active) != tabs.children.end()) {
                    shown = tabs.active;
                }
                for (auto child = tabs.children.begin(); !shown && child != tabs.children.end(); ++child) {
                    if (is_visible(*child)) shown = *child;
                }
                if (!shown) return;
                const float top = std::min(rect.min_y + tab_bar_height, rect.max_y);
                lay_out(*shown, Rect{rect.min_x, top, rect.max_x, rect.max_y}, gap, tab_bar_height);
            },
            [&](const Linear& linear) {
                std::vector<TileId> shown;
                float sum = 0.0f;
                for (const TileId child : linear.children) {
                    if (!is_visible(child) || !contains(child)) continue;
                    shown.push_back(child);
                    sum += linear.share(child);
                }
                if (shown.empty()) return;
                const bool horizontal = linear.dir == LinearDir::Horizontal;
                const float extent = horizontal ? rect.max_x - rect.min_x : rect.max_y - rect.min_y;
                const float count = static_cast<float>(shown.size());
                const float available = std::max(0.0f, extent - gap * (count - 1.0f));
                float at = horizontal ? rect.min_x : rect.min_y;
                for (const TileId child : shown) {
                    const float size = sum > 0.0f ? available * linear.share(child) / sum : available / count;
                    const Rect part = horizontal ? Rect{at, rect.min_y, at + size, rect.max_y}
                                                 : Rect{rect.min_x, at, rect.max_x, at + size};
                    lay_out(child, part, gap, tab_bar_height);
                    at += size + gap;
                }
            },
            [&](const Grid&) {
                std::vector<TileId> shown;
                for (const TileId child : tile->children()) {
                    if (is_visible(child) && contains(child)) shown.push_back(child);
                }
                if (shown.empty()) return;
                const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(shown.size()))));
                const std::size_t rows = (shown.size() + columns - 1) / columns;
                const float width = (rect.max_x - rect.min_x - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
                const float height = (rect.max_y - rect.min_y - gap * static_cast<float>(rows - 1)) / static_cast<float>(rows);
                for (std::size_t i = 0; i < shown.size(); ++i) {
                    const float x = rect.min_x + static_cast<float>(i % columns) * (width + gap);
                    const float y = rect.min_y + static_cast<float>(i / columns) * (height + gap);
                    lay_out(shown[i], Rect{x, y, x + width, y + height}, gap, tab_bar_height);
                }
            }},
        *container);
}

}  // namespace tarquen_editor::workspace

#pragma once

// A tile tree as one line, for the tests: panes by title, "(hidden)" after
// an invisible tile, splits as H or V with the shares that differ from 1.0
// after "@", the active tab of a group of several marked with "*".

#include <tarquen_editor/workspace/tiles.hpp>

#include <fmt/format.h>

#include <string>

namespace tarquen_editor::testing {

inline std::string describe(const workspace::Tiles& tiles, workspace::TileId id) {
    using namespace workspace;
    const Tile* tile = tiles.get(id);
    if (tile == nullptr) return "?";
    const std::string hidden = tiles.is_visible(id) ? "" : "(hidden)";
    if (const ViewInstance* pane = tile->pane()) return pane->title + hidden;
    std::string out;
    const auto list = [&](const std::vector<TileId>& children, auto&& mark) {
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (i > 0) out += ", ";
            out += describe(tiles, children[i]) + mark(children[i]);
        }
    };
    if (const Tabs* tabs = tile->tabs()) {
        out = "Tabs[";
        list(tabs->children, [&](TileId child) {
            return tabs->children.size() > 1 && tabs->active == child ? std::string("*") : std::string();
        });
    } else if (const Linear* linear = tile->linear()) {
        out = linear->dir == LinearDir::Horizontal ? "H[" : "V[";
        list(linear->children, [&](TileId child) {
            return linear->share(child) != 1.0f ? fmt::format("@{}", linear->share(child)) : std::string();
        });
    } else {
        out = "Grid[";
        list(tile->children(), [](TileId) { return std::string(); });
    }
    return out + "]" + hidden;
}

inline std::string describe(const workspace::Tiles& tiles) {
    return tiles.root() ? describe(tiles, *tiles.root()) : "";
}

}  // namespace tarquen_editor::testing

#pragma once

#include <tarquen_editor/workspace/tiles.hpp>

#include <string>

namespace tarquen_editor::workspace {

/// One tab of a bar as drawn: its title (cut short when the bar is full)
/// and its width.
struct BarTab {
    TileId tile;
    std::string title;
    bool closable = false;
    float width = 0.0f;
};

}  // namespace tarquen_editor::workspace

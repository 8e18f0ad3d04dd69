#pragma once

// Rectangles of the editor's GUI, shared by the tile layout and the views
// drawn in the tiles.

namespace tarquen_editor {

/// A rectangle in logical GUI points, origin top left, y downwards.
struct LogicalRect {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
};

}  // namespace tarquen_editor

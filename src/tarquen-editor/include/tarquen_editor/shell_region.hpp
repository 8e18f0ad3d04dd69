#pragma once

// The editor window's root region: the whole window, from which the title
// bar and the toolbar take their strips; what remains is the workspace's.
// Drawing goes into Dear ImGui's root window that covers it.

#include <imgui.h>

namespace tarquen_editor {

struct ShellRegion {
    /// The whole window, in points.
    ImVec2 min{0.0f, 0.0f};
    ImVec2 max{0.0f, 0.0f};
    /// What the panels drawn so far left.
    ImVec2 remaining_min{0.0f, 0.0f};
    ImVec2 remaining_max{0.0f, 0.0f};

    static ShellRegion covering(ImVec2 min, ImVec2 max) noexcept { return {min, max, min, max}; }

    /// Claims a strip of `height` at the top of the remaining area; returns
    /// its top-left and bottom-right corners.
    void take_top(float height, ImVec2& strip_min, ImVec2& strip_max) noexcept {
        strip_min = remaining_min;
        strip_max = ImVec2(remaining_max.x, remaining_min.y + height);
        remaining_min.y = strip_max.y;
    }
    /// Claims a strip of `width` at the left of the remaining area.
    void take_left(float width, ImVec2& strip_min, ImVec2& strip_max) noexcept {
        strip_min = remaining_min;
        strip_max = ImVec2(remaining_min.x + width, remaining_max.y);
        remaining_min.x = strip_max.x;
    }
};

}  // namespace tarquen_editor

#pragma once

// Resize handles for a window without native decorations: eight invisible
// strips and corners along the window's edges that show the resize cursor
// and hand an interactive resize to the window manager.

#include <tarquen_editor/shell_region.hpp>
#include <tarquen_editor/window_chrome.hpp>

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

#include <imgui.h>

#include <array>

namespace tarquen_editor {

/// A resource.
struct NativeWindowResizeState {
    /// A resize was handed to the window manager and has not ended.
    bool resizing = false;
    /// The cursor must go back to the default once.
    bool restore_cursor = false;
};

struct ResizeHandle {
    const char* name;
    ResizeDirection direction;
    ImVec2 min;
    ImVec2 max;
    ImGuiMouseCursor cursor;
};

/// The corners (side `corner`) and the edge strips between them (`thickness`
/// deep) of the rectangle, in the order north-west, north-east, south-west,
/// south-east, north, south, west, east; none overlaps another.
std::array<ResizeHandle, 8> resize_handles(ImVec2 min, ImVec2 max, float corner, float thickness) noexcept;

namespace resize {
/// The handles over the whole of `region`, on top of everything drawn, when
/// the window has client decorations and can be resized: windowed, not
/// maximized. Call after the rest of the editor is drawn.
void show(const ShellRegion& region, render_platform::app::World& world);
}  // namespace resize

/// Ends a resize at the left button's release: the cursor is put back at
/// the next `resize::show`.
void track_application_resize_completion(render_platform::app::World& world);

class NativeWindowResizePlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace tarquen_editor

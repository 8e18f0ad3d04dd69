#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/window_resize.hpp>

#include <render_platform/window/window_plugin.hpp>

#include <render_platform/app/app.hpp>

#include <imgui_internal.h>

namespace tarquen_editor {

namespace rp = render_platform::app;

std::array<ResizeHandle, 8> resize_handles(ImVec2 min, ImVec2 max, float c, float t) noexcept {
    const float x0 = min.x, y0 = min.y, x1 = max.x, y1 = max.y;
    return {{
        {"NorthWest", ResizeDirection::NorthWest, {x0, y0}, {x0 + c, y0 + c}, ImGuiMouseCursor_ResizeNWSE},
        {"NorthEast", ResizeDirection::NorthEast, {x1 - c, y0}, {x1, y0 + c}, ImGuiMouseCursor_ResizeNESW},
        {"SouthWest", ResizeDirection::SouthWest, {x0, y1 - c}, {x0 + c, y1}, ImGuiMouseCursor_ResizeNESW},
        {"SouthEast", ResizeDirection::SouthEast, {x1 - c, y1 - c}, {x1, y1}, ImGuiMouseCursor_ResizeNWSE},
        {"North", ResizeDirection::North, {x0 + c, y0}, {x1 - c, y0 + t}, ImGuiMouseCursor_ResizeNS},
        {"South", ResizeDirection::South, {x0 + c, y1 - t}, {x1 - c, y1}, ImGuiMouseCursor_ResizeNS},
        {"West", ResizeDirection::West, {x0, y0 + c}, {x0 + t, y1 - c}, ImGuiMouseCursor_ResizeEW},
        {"East", ResizeDirection::East, {x1 - t, y0 + c}, {x1, y1 - c}, ImGuiMouseCursor_ResizeEW},
    }};
}

namespace resize {
namespace {

/// The native window when a resize may start: windowed, resizable, not maximized.
NativeWindowOps* resizable_window(rp::World& world, bool maximized) {
    const NativeWindow* window = world.get_resource<NativeWindow>();
    if (window == nullptr || window->ops == nullptr || maximized) return nullptr;
    if (!window->ops->windowed() || !window->ops->resizable()) return nullptr;
    return window->ops.get();
}

/// One handle: a small window of its own, so it lies over every panel.
bool handle_interaction(const ResizeHandle& handle, bool& hovered) {
    ImGui::SetNextWindowPos(handle.min);
    ImGui::SetNextWindowSize(ImVec2(handle.max.x - handle.min.x, handle.max.y - handle.min.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    char name[32];
    ImFormatString(name, sizeof(name), "##resize_%s", handle.name);
    ImGui::Begin(name, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    ImGui::InvisibleButton(handle.name, ImGui::GetContentRegionAvail());
    hovered = ImGui::IsItemHovered() || ImGui::IsItemActive();
    const bool started = ImGui::IsItemActivated() && ImGui::IsMouseDown(ImGuiMouseButton_Left);
    ImGui::End();
    ImGui::PopStyleVar(3);
    return started;
}

}  // namespace

void show(const ShellRegion& region, rp::World& world) {
    const WindowChrome* chrome = world.get_resource<WindowChrome>();
    const NativeWindowChromeState* chrome_state = world.get_resource<NativeWindowChromeState>();
    if (chrome == nullptr || !chrome->client_decorations || chrome_state == nullptr ||
        !world.contains_resource<NativeWindowResizeState>()) {
        return;
    }
    const bool maximized = chrome_state->maximized;
    world.resource_scope<NativeWindowResizeState>([&](rp::World& inner, rp::Mut<NativeWindowResizeState> state) {
        const EditorStyle style = expect_resource<EditorStyle>(inner).read();
        const bool busy = state.read().resizing || state.read().restore_cursor;
        if (state.read().restore_cursor) {
            state->restore_cursor = false;
            ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow);
        }
        NativeWindowOps* ops = resizable_window(inner, maximized);
        if (ops == nullptr) {
            if (state.read().resizing) {
                state->resizing = false;
                ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow);
            }
            return;
        }
        bool started_here = false;
        for (const ResizeHandle& handle :
             resize_handles(region.min, region.max, style.resize_corner_size, style.resize_border_thickness)) {
            bool hovered = false;
            const bool started = handle_interaction(handle, hovered);
            if (hovered && !busy && !started_here && !started) ImGui::SetMouseCursor(handle.cursor);
            if (started && !started_here) {
                ops->start_resize(handle.direction);
                state->resizing = true;
                ImGui::ClearActiveID();
                ops->release_left_button();
                started_here = true;
                ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow);
            }
        }
    });
}

}  // namespace resize

void track_application_resize_completion(rp::World& world) {
    const auto* primary = world.get_resource<render_platform::window::PrimaryWindow>();
    if (primary == nullptr) return;
    const render_platform::window::MouseButton left{render_platform::window::MouseButton::Kind::Left};
    if (!primary->window().input().buttons.just_released().contains(left)) return;
    rp::Mut<NativeWindowResizeState> state = world.get_resource_mut<NativeWindowResizeState>();
    if (!state || !state.read().resizing) return;
    state->resizing = false;
    state->restore_cursor = true;
}

void NativeWindowResizePlugin::build(rp::App& app) {
    app.world().init_resource<NativeWindowResizeState>();
    app.add_systems(rp::PreUpdate{}, rp::system("tarquen_editor::track_application_resize_completion",
                                                &track_application_resize_completion));
}

}  // namespace tarquen_editor

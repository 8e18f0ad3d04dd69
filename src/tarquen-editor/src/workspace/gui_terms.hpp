#pragma once

// The colours and widget states the tile drawing names, taken once from
// Dear ImGui's style and the editor style.

#include <tarquen_editor/editor_style.hpp>

#include <imgui.h>

namespace tarquen_editor::workspace::gui {

inline ImU32 packed(Color32 color) { return IM_COL32(color.r, color.g, color.b, color.a); }

/// The fill behind tab bars and inactive tabs.
inline ImU32 window_fill() { return ImGui::GetColorU32(ImGuiCol_TitleBg); }
/// The fill of panels, active tabs and the veil over a dragged tile.
inline ImU32 panel_fill() { return ImGui::GetColorU32(ImGuiCol_WindowBg); }
inline ImU32 selection_fill() { return ImGui::GetColorU32(ImGuiCol_Header); }
inline ImU32 selection_stroke() { return ImGui::GetColorU32(ImGuiCol_Text); }
inline ImU32 hovered_fill() { return ImGui::GetColorU32(ImGuiCol_ButtonHovered); }
/// Errors shown in place of a pane.
inline ImU32 error_text() { return IM_COL32(255, 0, 0, 255); }

/// Foreground strokes of the widget states, from the editor's text colours.
inline ImU32 non_interactive_stroke(const EditorStyle& style) { return packed(style.view_text_colors[0]); }
inline ImU32 inactive_stroke(const EditorStyle& style) { return packed(style.view_text_colors[1]); }
inline ImU32 hovered_stroke(const EditorStyle& style) { return packed(style.view_text_colors[2]); }
inline ImU32 active_stroke(const EditorStyle& style) { return packed(style.view_text_colors[3]); }

/// The stroke of a widget in its interaction state.
inline ImU32 state_stroke(const EditorStyle& style, bool hovered, bool held) {
    if (held) return active_stroke(style);
    return hovered ? hovered_stroke(style) : inactive_stroke(style);
}

/// Whether any pointer button went down this frame.
inline bool any_button_pressed() {
    for (int button = 0; button < ImGuiMouseButton_COUNT; ++button) {
        if (ImGui::IsMouseClicked(button)) return true;
    }
    return false;
}

}  // namespace tarquen_editor::workspace::gui

/*
 * Converts the editor's style colours to Dear ImGui's form, builds a complete ImGuiStyle from
 * them, and keeps the interaction size in force on the current thread. gui_color undoes
 * premultiplied alpha, packed squeezes that result into 32 bits for draw lists, and gui_style
 * passes the editor's colours through gui_color on top of the dark theme. The interaction size is
 * one thread-local value that InteractionSizeScope overrides for its lifetime and then restores.
 */
#include <tarquen_editor/style/gui_style.hpp>

namespace tarquen_editor::style {
namespace {

thread_local ImVec2 current_interaction_size{kInteractionWidth, kInteractionHeight};

}  // namespace

ImVec2 interaction_size() noexcept { return current_interaction_size; }

// Saves the size in force before replacing it, so nested scopes unwind to the outer value as long
// as they end in reverse order, on the thread that made them.
InteractionSizeScope::InteractionSizeScope(ImVec2 size) noexcept : previous_(current_interaction_size) {
    current_interaction_size = size;
}

InteractionSizeScope::~InteractionSizeScope() { current_interaction_size = previous_; }

ImVec4 gui_color(Color32 color) noexcept {
    // Returns early because the channels below are divided by alpha; whatever colour a zero-alpha
    // value carried is dropped.
    if (color.a == 0) return ImVec4(0.0f, 0.0f, 0.0f, 0.0f);
    const float alpha = color.a / 255.0f;
    // Premultiplied to straight alpha: c = 64 with a = 128 gives (64/255) / (128/255) = 0.5.
    const auto channel = [alpha](std::uint8_t c) { return (c / 255.0f) / alpha; };
    return ImVec4(channel(color.r), channel(color.g), channel(color.b), alpha);
}

ImU32 packed(Color32 color) noexcept { return ImGui::ColorConvertFloat4ToU32(gui_color(color)); }

ImGuiStyle gui_style(const EditorStyle& style) {
    ImGuiStyle gui;
    // Fills all the slots first, so those not set below keep the dark theme's colours.
    ImGui::StyleColorsDark(&gui);
    ImVec4* colors = gui.Colors;
    colors[ImGuiCol_Text] = gui_color(style.inactive_text_color);
    colors[ImGuiCol_TextDisabled] = gui_color(style.noninteractive_text_color);
    colors[ImGuiCol_WindowBg] = gui_color(style.panel_fill);
    // Transparent, so a child window shows whatever its parent painted behind it.
    colors[ImGuiCol_ChildBg] = ImVec4(0.0f, 0.0f, 0.0f, 0.0f);
    colors[ImGuiCol_PopupBg] = gui_color(style.window_fill);
    // The workspace's tab bars and idle tabs.
    colors[ImGuiCol_TitleBg] = gui_color(style.window_fill);
    colors[ImGuiCol_MenuBarBg] = gui_color(style.panel_fill);
    colors[ImGuiCol_Border] = gui_color(style.noninteractive_border_color);
    colors[ImGuiCol_Separator] = gui_color(style.noninteractive_border_color);
    colors[ImGuiCol_FrameBg] = gui_color(style.inactive_fill);
    colors[ImGuiCol_FrameBgHovered] = gui_color(style.hovered_fill);
    colors[ImGuiCol_FrameBgActive] = gui_color(style.active_fill);
    colors[ImGuiCol_Button] = gui_color(style.inactive_fill);
    colors[ImGuiCol_ButtonHovered] = gui_color(style.hovered_fill);
    colors[ImGuiCol_ButtonActive] = gui_color(style.active_fill);
    // Selected selectables show the selection; idle ones draw nothing.
    colors[ImGuiCol_Header] = gui_color(style.selection_fill);
    colors[ImGuiCol_HeaderHovered] = gui_color(style.hovered_weak_fill);
    colors[ImGuiCol_HeaderActive] = gui_color(style.active_weak_fill);
    colors[ImGuiCol_TextSelectedBg] = gui_color(style.selection_fill);
    colors[ImGuiCol_CheckMark] = gui_color(style.active_text_color);
    // The value is drawn over the grab: a light grab would hide the digit under it.
    colors[ImGuiCol_SliderGrab] = gui_color(style.selection_fill);
    colors[ImGuiCol_SliderGrabActive] = gui_color(style.selection_fill);
    colors[ImGuiCol_ScrollbarBg] = gui_color(style.extreme_bg_color);
    colors[ImGuiCol_TableRowBgAlt] = gui_color(style.faint_bg_color);
    gui.WindowRounding = 0.0f;
    gui.ChildRounding = 0.0f;
    gui.FrameRounding = 0.0f;
    gui.PopupRounding = 0.0f;
    gui.GrabRounding = 0.0f;
    gui.TabRounding = 0.0f;
    gui.ScrollbarRounding = 0.0f;
    gui.WindowBorderSize = 0.0f;
    gui.ItemSpacing = ImVec2(8.0f, 4.0f);
    gui.FramePadding = ImVec2(5.0f, 2.0f);
    gui.WindowPadding = ImVec2(10.0f, 8.0f);
    gui.IndentSpacing = 14.0f;
    return gui;
}

}  // namespace tarquen_editor::style

/*
 * Paints a flat toolbar button by hand over an invisible ImGui item. The item comes first because
 * it handles the click and its rectangle bounds the painting.
 */
#include <zirivirid/ui/camera.hpp>

#include <tarquen_editor/style/icons.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace zirivirid::ui::camera {

bool toolbar_button(std::string_view label, float width) {
    constexpr float kHeight = 32.0f;
    // ImGui asserts on a zero-sized invisible button, so a width of 0 or -5 becomes 1. The ID is
    // fixed, so buttons sharing a window need separate ID scopes.
    const bool clicked = ImGui::InvisibleButton("##toolbar button", ImVec2(std::max(width, 1.0f), kHeight));
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_FrameBg), 0.0f);
    const ImGuiStyle& style = ImGui::GetStyle();
    // Top edge of the centred text: a 16 pixel line starts 8 pixels below the button's top.
    const float baseline = min.y + (kHeight - ImGui::GetTextLineHeight()) / 2.0f;
    // Icons above the basic plane are drawn through their stand-ins in the font.
    const char* shown = tarquen_editor::style::gui_text(label);
    ImGui::RenderTextEllipsis(painter, ImVec2(min.x + style.FramePadding.x, baseline),
                              ImVec2(max.x - style.FramePadding.x, max.y), max.x - style.FramePadding.x,
                              max.x - style.FramePadding.x, shown, nullptr, nullptr);
    return clicked;
}

}  // namespace zirivirid::ui::camera

#include <zirivirid/ui/camera.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace zirivirid::ui::camera {

using Mode = render_toolkit::render_utils::override_utils::CameraRenderMode;

bool toolbar_button(std::string_view label, float width) {
    constexpr float kHeight = 32.0f;
    const bool clicked = ImGui::InvisibleButton("##toolbar button", ImVec2(std::max(width, 1.0f), kHeight));
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_FrameBg), 0.0f);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float baseline = min.y + (kHeight - ImGui::GetTextLineHeight()) / 2.0f;
    ImGui::RenderTextEllipsis(painter, ImVec2(min.x + style.FramePadding.x, baseline),
                              ImVec2(max.x - style.FramePadding.x, max.y), max.x - style.FramePadding.x,
                              max.x - style.FramePadding.x, label.data(), label.data() + label.size(), nullptr);
    return clicked;
}

std::string_view display_mode_name(const render_toolkit::render_utils::override_utils::CameraRenderModeStatus& status) {
    if (status.resolve_key == 1 && status.mode == Mode::Rgb) return "Default";
    if (status.mode == Mode::Segmentation && status.resolve_key == 0) return "Segmentation Colorful";
    if (status.mode == Mode::Segmentation && status.resolve_key == 1) return "Segmentation";
    if (status.resolve_key == 1 && status.mode == Mode::Depth) return "Depth";
    return "Display Mode";
}

}  // namespace zirivirid::ui::camera

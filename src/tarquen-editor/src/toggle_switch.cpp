/*
 * Draws an animated on/off switch and a slider for one array component. toggle_ui handles the
 * click, moves a position between 0 and 1 in the window's state storage and paints from
 * toggle_geometry; toggle_animation reads the same position. Its key comes from the bool's
 * address, so the bool must stay in place between frames for the animation to carry on.
 */
#include <tarquen_editor/style/gui_style.hpp>
#include <tarquen_editor/toggle_switch.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tarquen_editor {
namespace {

// The knob crosses the track in this many seconds.
constexpr float kAnimationTime = 1.0f / 12.0f;

ImGuiID animation_id(const bool& on) { return ImGui::GetID(&on); }

}  // namespace

// For a 40 by 20 track at the origin the radius is 10, the knob radius 7.5, and the knob's x is
// 10, 20 or 30 for t = 0, 0.5 or 1.
ToggleGeometry toggle_geometry(ImVec2 min, ImVec2 max, float t) noexcept {
    const float radius = 0.5f * (max.y - min.y);
    const float x = (1.0f - t) * (min.x + radius) + t * (max.x - radius);
    return {radius, 0.75f * radius, ImVec2(x, 0.5f * (min.y + max.y))};
}

bool toggle_ui(bool& on) {
    const float height = style::interaction_size().y;
    const ImVec2 size(2.0f * height, height);
    ImGui::PushID(&on);
    const bool clicked = ImGui::InvisibleButton("toggle", size);
    ImGui::PopID();
    if (clicked) on = !on;
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();

    // A missing entry starts at the end matching `on`, so a new switch doesn't slide in. The ID
    // depends on the ID stack, so toggle_animation must be called at the same level.
    float& t = *ImGui::GetStateStorage()->GetFloatRef(animation_id(on), on ? 1.0f : 0.0f);
    const float step = ImGui::GetIO().DeltaTime / kAnimationTime;
    // A frame of 1/60 s moves t by 0.2, so a crossing takes five.
    t = on ? std::min(1.0f, t + step) : std::max(0.0f, t - step);
    // Placed after the step, so a switch scrolled out of view still finishes its animation.
    if (!ImGui::IsItemVisible()) return clicked;

    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    const ImU32 fill = ImGui::GetColorU32(active    ? ImGuiCol_ButtonActive
                                          : hovered ? ImGuiCol_ButtonHovered
                                          : on      ? ImGuiCol_Header
                                                    : ImGuiCol_FrameBg);
    const ImU32 stroke = ImGui::GetColorU32(ImGuiCol_Text);
    const ToggleGeometry geometry = toggle_geometry(min, max, t);
    const float rounding = std::clamp(std::round(geometry.radius), 0.0f, 255.0f);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, max, fill, rounding);
    painter->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border), rounding);
    painter->AddCircleFilled(geometry.knob_centre, geometry.knob_radius, fill);
    painter->AddCircle(geometry.knob_centre, geometry.knob_radius, stroke);
    return clicked;
}

// GetFloat only reads and adds no entry.
float toggle_animation(const bool& on) { return ImGui::GetStateStorage()->GetFloat(animation_id(on), on ? 1.0f : 0.0f); }

namespace detail {

bool array_component_slider(const std::string* name, std::size_t index, float& value) {
    // A fixed buffer: labels are made every frame.
    char label[32];
    const char* text = label;
    if (name != nullptr) {
        text = name->c_str();
    } else {
        // format_to_n writes no terminator, so one byte is held back for it.
        const auto written = fmt::format_to_n(label, sizeof(label) - 1, "element{}", index);
        *written.out = '\0';
    }
    return ImGui::SliderFloat(text, &value, -20.0f, 20.0f);
}

}  // namespace detail
}  // namespace tarquen_editor

#pragma once

// The menu popup under a toolbar item's button: opened by a click, as wide
// as the button, its texts cut instead of wrapped.

#include <imgui.h>

namespace zirivirid::ui::camera::detail {

/// Call right after the button with its click; runs `body` while the popup is open.
template <class Body>
void toolbar_popup(bool clicked, Body&& body) {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    if (clicked) ImGui::OpenPopup("##toolbar popup");
    ImGui::SetNextWindowPos(ImVec2(min.x, max.y));
    ImGui::SetNextWindowSize(ImVec2(max.x - min.x, 0.0f));
    if (!ImGui::BeginPopup("##toolbar popup")) return;
    ImGui::PushItemWidth(-1.0f);
    body();
    ImGui::PopItemWidth();
    ImGui::EndPopup();
}

}  // namespace zirivirid::ui::camera::detail

#include <tarquen_editor/viewport.hpp>
#include <tarquen_editor/viewport_toolbar.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace tarquen_editor::viewport {

float ViewportToolbarRegistry::cell_width(float width) noexcept {
    return std::isnan(width) ? kCellSize : std::max(width, kCellSize);
}

void ViewportToolbarRegistry::draw(view::ViewId view, render_platform::app::Entity viewport,
                                   render_platform::app::World& world) const {
    std::optional<render_platform::app::Entity> camera;
    if (world.is_alive(viewport)) {
        if (const ViewportCameraBinding* binding = world.get<ViewportCameraBinding>(viewport)) {
            camera = binding->resolved();
        }
    }
    bool drawn_any = false;
    for (const std::unique_ptr<const ViewportToolbarItem>& item : items) {
        if (!item->applies(viewport, camera, world)) continue;
        if (drawn_any) ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x + kItemGap);
        drawn_any = true;
        const std::string_view id = item->id();
        ImGui::PushID("viewport_toolbar_item");
        ImGui::PushID(id.data(), id.data() + id.size());
        ImGui::BeginChild("cell", ImVec2(cell_width(item->width()), kCellSize), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                              ImGuiWindowFlags_NoBackground);
        item->draw(view, viewport, world);
        ImGui::EndChild();
        ImGui::PopID();
        ImGui::PopID();
    }
}

}  // namespace tarquen_editor::viewport

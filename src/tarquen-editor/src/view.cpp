#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/inspector.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/style/gui_style.hpp>
#include <tarquen_editor/view/view.hpp>

#include <vorrik_utils/saturating_cast.hpp>

#include <imgui.h>

namespace tarquen_editor::view {

std::string View::tab_title(std::string_view title, render_platform::app::Entity, render_platform::app::World&) const {
    return std::string(title);
}

std::int8_t panel_margin_units(float panel_margin) noexcept {
    return vorrik_utils::saturating_round<std::int8_t>(panel_margin);
}

void draw_panel_frame(ViewContext& context, bool scrolls, const std::function<void()>& body) {
    // A copy: what `body` changes in the style shows from the next frame.
    const EditorStyle style = expect_resource<EditorStyle>(context.world).read();

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 area = ImGui::GetContentRegionAvail();
    ImGui::GetWindowDrawList()->AddRectFilled(origin, ImVec2(origin.x + area.x, origin.y + area.y),
                                              ImGui::GetColorU32(ImGuiCol_WindowBg));

    // Dear ImGui has two text colours: the inactive state's for text and
    // the non-interactive state's for disabled text.
    ImGui::PushStyleColor(ImGuiCol_Text, style::packed(style.view_text_colors[1]));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, style::packed(style.view_text_colors[0]));
    const float margin = panel_margin_units(style.panel_margin);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin, margin));
    // A child window fills the body and scrolls vertically at most: wider
    // content is clipped.
    ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoBackground;
    if (!scrolls) flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    const bool open = ImGui::BeginChild("view_frame", area, false, flags);
    ImGui::PopStyleVar();
    if (open) body();
    ImGui::EndChild();
    ImGui::PopStyleColor(2);
}

void View::draw_raw(ViewContext& context) const {
    draw_panel_frame(context, true, [this, &context] {
        draw(context);
        inspector::draw_controls(context.identity, context.world);
    });
}

}  // namespace tarquen_editor::view

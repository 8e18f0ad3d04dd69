/*
 * Draws the vertical toolbar on the left of the editor window and handles the playback buttons
 * with their shortcuts. The registry cuts a strip from the shared region, sets the font and button
 * size, and lets each registered item draw itself, grouped between separators. It reports a press
 * of the restore button to the caller instead of resetting the layout itself. Playback presses go
 * straight to EditorApp.
 */
#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/editor_toolbar.hpp>
#include <tarquen_editor/style/fonts.hpp>
#include <tarquen_editor/style/gui_style.hpp>
#include <tarquen_editor/style/icons.hpp>

#include <render_platform/window/window_plugin.hpp>

#include <imgui.h>

namespace tarquen_editor::toolbar {

namespace rp = render_platform::app;
namespace window = render_platform::window;

void tooltip(const char* text) {
    // Refers to the item submitted last, so it must directly follow the widget it describes.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

bool EditorToolbarRegistry::contains(std::string_view id) const noexcept {
    for (const ToolbarGroupSlot& slot : groups) {
        for (const std::unique_ptr<const EditorToolbarItem>& item : slot.items) {
            if (item->id() == id) return true;
        }
    }
    return false;
}

bool EditorToolbarRegistry::draw(ShellRegion& region, rp::World& world) const {
    // A hidden toolbar takes nothing from the region, so the viewer gains its width.
    if (!visible) return false;
    const EditorStyle style = expect_resource<EditorStyle>(world).read();
    const float padding = style.toolbar_padding;
    // One button with padding on both sides: padding 4 and button size 24 give a strip 32 wide.
    const float width = 2.0f * padding + style.toolbar_button_size;
    ImVec2 strip_min;
    ImVec2 strip_max;
    region.take_left(width, strip_min, strip_max);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(strip_min, strip_max, style::packed(style.panel_fill));

    bool restore = false;
    ImGui::SetCursorScreenPos(strip_min);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(padding, padding));
    if (ImGui::BeginChild("editor_toolbar", ImVec2(width, strip_max.y - strip_min.y), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground |
                              ImGuiWindowFlags_AlwaysUseWindowPadding)) {
        const style::EditorFonts* fonts = world.get_resource<style::EditorFonts>();
        ImFont* font = fonts != nullptr ? fonts->toolbar : nullptr;
        if (font != nullptr) ImGui::PushFont(font);
        {
            // tool_button() reads its side length from this scope. The braces end it before the
            // font is popped.
            const style::InteractionSizeScope size(ImVec2(style.toolbar_button_size, style.toolbar_button_size));
            draw_groups(world, groups);
            if (!groups.empty()) ImGui::Separator();
            restore = tool_button(false, "\u21B6");
            tooltip("Restore the initially loaded layout");
        }
        if (font != nullptr) ImGui::PopFont();
    }
    // Dear ImGui requires EndChild() even when BeginChild() returned false, so it stands outside
    // the branch.
    ImGui::EndChild();
    ImGui::PopStyleVar();

    // Moved in by half the line width so that the whole stroke lies within the strip: a width of 2
    // puts its centre 1 left of the edge.
    const float x = strip_max.x - 0.5f * style.separator_width;
    painter->AddLine(ImVec2(x, strip_min.y), ImVec2(x, strip_max.y), style::packed(style.separator_color),
                     style.separator_width);
    return restore;
}

void draw_groups(rp::World& world, const std::vector<ToolbarGroupSlot>& groups) {
    bool first = true;
    for (const ToolbarGroupSlot& slot : groups) {
        // Separators go between groups, with none before the first; draw() adds the one ahead of
        // the restore button.
        if (!first) ImGui::Separator();
        first = false;
        for (const std::unique_ptr<const EditorToolbarItem>& item : slot.items) {
            ImGui::PushID("editor_toolbar_item");
            // The id is passed as a begin and end pointer because a string_view need not end in a
            // null character. It keeps items with equal labels apart.
            ImGui::PushID(item->id().data(), item->id().data() + item->id().size());
            item->draw(world);
            ImGui::PopID();
            ImGui::PopID();
        }
    }
}

bool tool_button(bool selected, std::string_view label) {
    const float side = style::interaction_size().x;
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    const bool clicked = ImGui::Selectable(style::gui_text(label), selected, ImGuiSelectableFlags_None, ImVec2(side, side));
    ImGui::PopStyleVar();
    return clicked;
}

bool just_pressed(rp::World& world, window::Key key) {
    // While a text field has the keyboard, shortcuts are off; a space typed into the log search
    // must not pause the simulation.
    if (ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantTextInput) return false;
    const window::PrimaryWindow* primary = world.get_resource<window::PrimaryWindow>();
    if (primary == nullptr) stop_missing_resource(vorrik_utils::type_name<window::PrimaryWindow>());
    return primary->window().input().keys.just_pressed().contains(window::KeyCode::named(key));
}

void PlaybackToolbarItem::draw(rp::World& world) const {
    // One of the two lit at a time: ▶ while the simulation runs, ⏸ while paused.
    if (tool_button(running(expect_resource<Editor>(world).read()), "\u25B6")) EditorApp::press_play(world);
    // The editor is read afresh, since press_play() just above may have cleared `paused`.
    const bool pause = tool_button(expect_resource<Editor>(world).read().paused, "\u23F8");
    tooltip("Space");
    // Button and key are joined in one condition, so using both in the same frame toggles once.
    // The keys are checked as part of drawing the item.
    if (pause || just_pressed(world, window::Key::Space)) EditorApp::invert_pause_state(world);
    const bool step = tool_button(false, "\u23ED");
    tooltip("F10");
    // The result is ignored: with the editor stopped, next_frame() returns false and changes
    // nothing.
    if (step || just_pressed(world, window::Key::F10)) EditorApp::next_frame(world);
}

}  // namespace tarquen_editor::toolbar

/*
 * Draws the "..." button at the end of a tab bar and the popup behind it. The popup offers a
 * toolbar switch when the group's active tab leads to a view with a toolbar flag, then the
 * registered panels, then the tabs that did not fit on the bar. A chosen overflow tab is returned
 * to the caller, the toolbar flag is written straight to the world, and panel changes are queued
 * in the workspace state.
 */
#include "gui_terms.hpp"

#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/viewport_components.hpp>
#include <tarquen_editor/workspace/tile_behavior.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>

namespace tarquen_editor::workspace {

namespace rp = render_platform::app;
using viewport::ViewportToolbarVisibility;

namespace {

// How a single-instance panel stands in the tree: no live view, at least one shown, or live views
// that are all hidden.
enum class PanelState { Absent, Shown, Hidden };

}  // namespace

// Returns the overflow tab picked this frame, if any; the caller has to activate it.
std::optional<TileId> EditorTileBehavior::pane_menu_button(const Tiles& tiles, TileId tabs, Rect button,
                                                           std::span<const BarTab> overflow) {
    std::optional<ViewInstance> instance;
    std::optional<rp::Entity> entity;
    std::optional<bool> toolbar_visible;
    const Tile* group = tiles.get(tabs);
    if (group != nullptr && group->tabs() != nullptr && group->tabs()->active) {
        // The active tab may be a container, so the menu speaks for the first view found inside
        // it.
        instance = first_view_instance_in_tile(tiles, *group->tabs()->active);
        if (instance) entity = live_entity(instance->id);
        if (entity) {
            if (const auto* flag = world_->get<ViewportToolbarVisibility>(*entity)) toolbar_visible = flag->visible;
        }
    }

    ImGui::PushID("pane_menu");
    ImGui::PushID(static_cast<int>(tabs.value));
    const ImGuiID id = ImGui::GetID("combo");
    // BeginComboPopup expects this id, which is derived from the combo's own id in the way ImGui
    // does it.
    const ImGuiID popup = ImHashStr("##ComboPopup", 0, id);
    const ImRect bounds(button.min_x, button.min_y, button.max_x, button.max_y);
    ImGui::ItemAdd(bounds, id);
    bool hovered = false;
    bool held = false;
    const bool pressed = ImGui::ButtonBehavior(bounds, id, &hovered, &held);
    bool open = ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None);
    if (pressed && !open) {
        ImGui::OpenPopupEx(popup, ImGuiPopupFlags_None);
        // IsPopupOpen was asked before OpenPopupEx, so the flag is set by hand to draw the popup
        // in the same frame.
        open = true;
    }
    ImFont* font = ImGui::GetFont();
    const ImVec2 glyphs = font->CalcTextSizeA(style_.pane_menu_icon_size, FLT_MAX, 0.0f, "...");
    ImGui::GetWindowDrawList()->AddText(font, style_.pane_menu_icon_size,
                                        ImVec2((bounds.Min.x + bounds.Max.x - glyphs.x) * 0.5f,
                                               (bounds.Min.y + bounds.Max.y - glyphs.y) * 0.5f),
                                        gui::state_stroke(style_, hovered, held || open), "...");
    std::optional<TileId> chosen;
    if (open) {
        ImGui::SetNextWindowSizeConstraints(ImVec2(style_.combo_width, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
        if (ImGui::BeginComboPopup(popup, bounds, ImGuiComboFlags_None)) {
            pane_menu(tiles, tabs, instance, entity, toolbar_visible);
            if (!overflow.empty()) ImGui::Separator();
            for (const BarTab& tab : overflow) {
                ImGui::PushID(static_cast<int>(tab.tile.value));
                if (ImGui::Selectable(tab.title.c_str())) chosen = tab.tile;
                ImGui::PopID();
            }
            // Due only when BeginComboPopup returned true, hence inside the branch.
            ImGui::EndCombo();
        }
    }
    ImGui::PopID();
    ImGui::PopID();
    return chosen;
}

void EditorTileBehavior::pane_menu(const Tiles& tiles, TileId tabs, const std::optional<ViewInstance>& instance,
                                   std::optional<rp::Entity> entity, std::optional<bool> toolbar_visible) {
    // Without a toolbar flag there is nothing to switch, so the panel list fills the menu directly
    // instead of a submenu.
    if (!toolbar_visible || !instance) {
        add_panel_ui(tiles, tabs);
        return;
    }
    ImGui::PushID("viewport_toolbar_visibility");
    ImGui::PushID(static_cast<int>(instance->id.value()));
    const bool visible = *toolbar_visible;
    if (ImGui::Selectable(visible ? "Viewport Toolbar \u2713" : "Viewport Toolbar", visible) && entity &&
        world_->is_alive(*entity)) {
        if (rp::Mut<ViewportToolbarVisibility> flag = world_->get_mut<ViewportToolbarVisibility>(*entity)) {
            // Writes the opposite of the value the menu showed, so one click on a ticked entry
            // hides the toolbar.
            flag->visible = !visible;
        }
    }
    ImGui::PopID();
    ImGui::PopID();
    if (ImGui::BeginMenu("Add Panel")) {
        add_panel_ui(tiles, tabs);
        ImGui::EndMenu();
    }
}

void EditorTileBehavior::add_panel_ui(const Tiles& tiles, TileId tabs) {
    const add_panel::AddPanelRegistry* registry = world_->get_resource<add_panel::AddPanelRegistry>();
    if (registry == nullptr) stop_missing_resource(vorrik_utils::type_name<add_panel::AddPanelRegistry>());
    for (const add_panel::RegisteredAddPanelItem& item : registry->items) {
        // Keyed by the item's address, so two items with the same label keep separate ids.
        ImGui::PushID(&item);
        PanelState panel = PanelState::Absent;
        // Items that allow several instances skip the search and stay Absent, so each click adds
        // another one.
        if (!item.allow_multiple) {
            for (const auto& [id, tile] : tiles.all()) {
                const ViewInstance* pane = tile.pane();
                if (pane == nullptr || pane->identity != item.identity) continue;
                const std::optional<rp::Entity> entity = live_entity(pane->id);
                if (!entity) continue;
                const auto* visibility = world_->get<view::ViewVisibility>(*entity);
                // A live view without a visibility component counts as shown. One shown view
                // settles the state: with one hidden and one shown copy the panel is Shown.
                if (visibility == nullptr || visibility->visible) {
                    panel = PanelState::Shown;
                    break;
                }
                panel = PanelState::Hidden;
            }
        }
        const bool clicked = ImGui::Selectable(item.label.c_str(), panel == PanelState::Shown);
        ImGui::PopID();
        if (!clicked) continue;
        if (panel == PanelState::Absent) {
            // Queued rather than applied, because the tree is const here and is still being drawn.
            state_->pending.push_back(ViewerCommand{ViewerCommand::AddToTabs{tabs, item.create()}});
        } else {
            // Every pane of this identity gets the same new visibility: a Shown panel queues false
            // for each, a Hidden one queues true.
            for (const auto& [id, tile] : tiles.all()) {
                const ViewInstance* pane = tile.pane();
                if (pane != nullptr && pane->identity == item.identity) {
                    state_->pending.push_back(
                        ViewerCommand{ViewerCommand::SetVisible{pane->id, panel == PanelState::Hidden}});
                }
            }
        }
        ImGui::CloseCurrentPopup();
        edited_ = true;
    }
}

}  // namespace tarquen_editor::workspace

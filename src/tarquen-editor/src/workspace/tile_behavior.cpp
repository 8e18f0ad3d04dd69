/*
 * Connects the tile tree to the views: it draws each pane through the view registry, supplies tab
 * titles and colours, and answers closes, clicks and hovers. The workspace state maps a view to
 * its entity, tile and title, while marker components on the entity record whether it is active,
 * hovered or owns the input. The tree asks retain_pane before layout, so panes whose entity died
 * are forgotten before they are drawn. Changes worth noticing set edited_.
 */
#include "gui_terms.hpp"

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/view/registry.hpp>
#include <tarquen_editor/workspace/tile_behavior.hpp>

#include <render_platform/app/query.hpp>

#include <fmt/format.h>

#include <imgui.h>

namespace tarquen_editor::workspace {

namespace rp = render_platform::app;
using view::ViewActive;
using view::ViewHovered;
using view::ViewInputOwner;

namespace {

// Unformatted output, so a percent sign in a view's identity is printed as it is.
void error_label(const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, gui::error_text());
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
}

// A horizontal split and a tile of no other kind share the last label.
const char* container_label(const Tile& tile) {
    if (tile.tabs() != nullptr) return "Tabs";
    if (tile.grid() != nullptr) return "Grid";
    const Linear* split = tile.linear();
    return split != nullptr && split->dir == LinearDir::Vertical ? "Vertical" : "Horizontal";
}

}  // namespace

// The state and the world are held by pointer and must outlive this object.
EditorTileBehavior::EditorTileBehavior(rp::Entity window, WorkspaceState& state, rp::World& world,
                                       const EditorStyle& style, bool dragging)
    : window_(window), state_(&state), world_(&world), style_(style), dragging_(dragging) {}

void EditorTileBehavior::on_edit(TreeEdit edit) {
    edited_ = true;
    if (edit == TreeEdit::DragStarted) dragging_ = true;
}

// An unknown view, an emptied slot and a dead entity all give the same empty result, so callers
// need a single test. The slot itself is left alone.
std::optional<rp::Entity> EditorTileBehavior::live_entity(view::ViewId view) const {
    const auto entry = state_->view_entities.find(view);
    if (entry == state_->view_entities.end() || !entry->second || !world_->is_alive(*entry->second)) return std::nullopt;
    return entry->second;
}

std::optional<rp::Entity> EditorTileBehavior::pane_entity(const Tiles& tiles, TileId tile) const {
    const Tile* found = tiles.get(tile);
    const ViewInstance* pane = found == nullptr ? nullptr : found->pane();
    return pane == nullptr ? std::nullopt : live_entity(pane->id);
}

void EditorTileBehavior::draw_pane(const Tiles& tiles, TileId tile, const ViewInstance& pane) {
    const auto mapped = state_->view_tiles.find(pane.id);
    // A pane can end up in another tile than the one recorded; drawing it corrects the record.
    if (mapped == state_->view_tiles.end() || mapped->second != tile) state_->view_tiles[pane.id] = tile;

    const auto entry = state_->view_entities.find(pane.id);
    if (entry == state_->view_entities.end() || !entry->second) {
        error_label(fmt::format("ViewId `{}` is not materialized", pane.id));
        return;
    }
    const rp::Entity entity = *entry->second;
    if (!world_->is_alive(entity)) {
        // Nothing is drawn for a dead entity. With the slot empty, retain_pane will refuse the
        // pane when it is next asked.
        entry->second.reset();
        return;
    }
    if (!world_->has<ViewActive>(entity)) world_->insert(entity, ViewActive{});

    const ImVec2 min = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const Rect body{min.x, min.y, min.x + size.x, min.y + size.y};
    // A pressed item in the pane would normally block hovering; the flag keeps the pane hovered
    // during such a press. The rectangle test is unclipped and limits the hover to this pane's
    // body.
    const bool hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                                                ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                         ImGui::IsMouseHoveringRect(min, ImVec2(body.max_x, body.max_y), false);
    // The marker is touched only when the pointer enters or leaves, so a resting pointer does not
    // set edited_ in every frame.
    if (hovered != world_->has<ViewHovered>(entity)) {
        if (hovered) {
            world_->insert(entity, ViewHovered{});
        } else {
            world_->remove<ViewHovered>(entity);
        }
        edited_ = true;
    }
    // Any mouse button pressed over the pane gives it the input, not just the left one.
    if (hovered && gui::any_button_pressed()) claim_input_owner(entity);

    if (!world_->contains_resource<view::ViewRegistry>()) {
        error_label("View registry is unavailable");
        return;
    }
    world_->resource_scope<view::ViewRegistry>([&](rp::World& world, rp::Mut<view::ViewRegistry> registry) {
        // The shared pointer keeps the view alive until draw_raw has returned.
        const std::shared_ptr<const view::View> drawn = registry.read().get(pane.identity.text());
        if (drawn == nullptr) {
            error_label(fmt::format("View identity `{}` is not registered", pane.identity));
            return;
        }
        view::ViewContext context{pane.identity, pane.id, entity, window_, world, dragging_};
        drawn->draw_raw(context);
    });

    const EditorDebugOptions* debug = world_->get_resource<EditorDebugOptions>();
    if (debug != nullptr && debug->enabled) debug_overlay(tiles, tile, pane, body);
}

// Prints the tile being drawn next to the tile recorded for the view, so a difference between the
// two can be seen.
void EditorTileBehavior::debug_overlay(const Tiles&, TileId tile, const ViewInstance& pane, Rect body) const {
    const auto mapped = state_->view_tiles.find(pane.id);
    const std::string text =
        fmt::format("ViewId: {} \u00b7 actual TileId: {} \u00b7 mapped TileId: {}", pane.id, tile,
                    mapped == state_->view_tiles.end() ? std::string("None") : fmt::format("Some({})", mapped->second));
    ImDrawList* painter = ImGui::GetForegroundDrawList();
    const ImVec2 corner(body.min_x + 4.0f, body.min_y + 4.0f);
    // The built-in font stands in for the monospace one.
    ImFont* font = ImGui::GetFont();
    const ImVec2 text_size = font->CalcTextSizeA(12.0f, FLT_MAX, 0.0f, text.c_str());
    // The box is the text size plus 8 by 4, matching the text's offset of 4 by 2: text of 100 by
    // 12 gets a box of 108 by 16.
    painter->AddRectFilled(corner, ImVec2(corner.x + text_size.x + 8.0f, corner.y + text_size.y + 4.0f),
                           IM_COL32(0, 0, 0, 255));
    painter->AddText(font, 12.0f, ImVec2(corner.x + 4.0f, corner.y + 2.0f), IM_COL32(255, 255, 0, 255), text.c_str());
}

// The title falls back in steps: empty for a missing tile, a fixed label for a container, and the
// stored title if the entity is dead or the identity is not registered. Otherwise the view may
// derive its own from the stored one.
std::string EditorTileBehavior::tab_title(const Tiles& tiles, TileId tile) {
    const Tile* found = tiles.get(tile);
    if (found == nullptr) return {};
    const ViewInstance* pane = found->pane();
    if (pane == nullptr) return container_label(*found);
    const std::optional<rp::Entity> entity = live_entity(pane->id);
    if (!entity) return pane->title;
    if (!world_->contains_resource<view::ViewRegistry>()) stop_missing_resource(vorrik_utils::type_name<view::ViewRegistry>());
    return world_->resource_scope<view::ViewRegistry>([&](rp::World& world, rp::Mut<view::ViewRegistry> registry) {
        const std::shared_ptr<const view::View> titled = registry.read().get(pane->identity.text());
        return titled == nullptr ? pane->title : titled->tab_title(pane->title, *entity, world);
    });
}

// Containers cannot be closed from their tab, and neither can the last viewport.
bool EditorTileBehavior::is_tab_closable(const Tiles& tiles, TileId tile) const {
    const Tile* found = tiles.get(tile);
    if (found == nullptr || found->pane() == nullptr) return false;
    return !is_last_viewport(tiles, state_->view_entities, *world_, tile);
}

// Drops the tile record and the title but leaves the entity slot, which both callers empty
// beforehand.
void EditorTileBehavior::forget_view(const ViewInstance& pane) {
    state_->view_tiles.erase(pane.id);
    state_->titles.release(pane.title, pane.id);
}

// Ends the view but leaves its tile in the tree. A true result obliges the caller to remove the
// tile, which TileTreeUi::draw does once drawing is over.
bool EditorTileBehavior::on_tab_close(const Tiles& tiles, TileId tile) {
    if (tiles.empty()) return false;
    const Tile* found = tiles.get(tile);
    const ViewInstance* pane = found == nullptr ? nullptr : found->pane();
    if (pane == nullptr || is_last_viewport(tiles, state_->view_entities, *world_, tile)) return false;
    const auto entry = state_->view_entities.find(pane->id);
    if (entry != state_->view_entities.end() && entry->second) {
        const rp::Entity entity = *entry->second;
        entry->second.reset();
        world_->despawn(entity);
    }
    forget_view(*pane);
    edited_ = true;
    return true;
}

// A false result means the view's records are already gone, so the caller must remove the pane's
// tile.
bool EditorTileBehavior::retain_pane(const ViewInstance& pane) {
    if (live_entity(pane.id)) return true;
    const auto entry = state_->view_entities.find(pane.id);
    if (entry != state_->view_entities.end()) entry->second.reset();
    forget_view(pane);
    return false;
}

bool EditorTileBehavior::has_marker(const Tiles& tiles, TileId tile) const {
    const std::optional<rp::Entity> entity = pane_entity(tiles, tile);
    return entity && world_->has<ViewInputOwner>(*entity);
}

bool EditorTileBehavior::is_hovered(const Tiles& tiles, TileId tile) const {
    // Hovering either the tab or the pane's body lights up the tab.
    if (state_->hovered_tab == tile) return true;
    const std::optional<rp::Entity> entity = pane_entity(tiles, tile);
    return entity && world_->has<ViewHovered>(*entity);
}

// The first match wins: input owner, then hovered, then active, then plain. An active tab that
// owns the input therefore shows the selection colours.
TabColors EditorTileBehavior::tab_colors(const Tiles& tiles, TileId tile, bool active) const {
    if (has_marker(tiles, tile)) return {gui::selection_fill(), gui::selection_stroke()};
    if (is_hovered(tiles, tile)) return {gui::hovered_fill(), gui::hovered_stroke(style_)};
    if (active) return {gui::panel_fill(), gui::hovered_stroke(style_)};
    return {gui::window_fill(), gui::non_interactive_stroke(style_)};
}

// Runs for each drawn tab in each frame. A tab clears the shared hover record only if the record
// names that tab, so it cannot wipe out the hover of another.
void EditorTileBehavior::on_tab_response(const Tiles& tiles, TileId tile, bool hovered, bool primary_clicked) {
    if (hovered) {
        // Compared before the assignment, so only a change of tab counts as an edit.
        if (state_->hovered_tab != tile) edited_ = true;
        state_->hovered_tab = tile;
    } else if (state_->hovered_tab == tile) {
        state_->hovered_tab.reset();
        edited_ = true;
    }
    if (!primary_clicked) return;
    const Tile* found = tiles.get(tile);
    const ViewInstance* pane = found == nullptr ? nullptr : found->pane();
    if (pane == nullptr) return;
    const auto entry = state_->view_entities.find(pane->id);
    if (entry != state_->view_entities.end() && entry->second) claim_input_owner(*entry->second);
    state_->focused = pane->id;
}

// Leaves the given entity as the single input owner. A dead entity is refused first, so the
// present owner keeps the input.
void EditorTileBehavior::claim_input_owner(rp::Entity entity) {
    if (!world_->is_alive(entity)) return;
    // Removing a marker changes what the query runs over, so each pass takes one owner, leaves the
    // query and starts again until none is left.
    for (;;) {
        std::optional<rp::Entity> owner;
        for (const rp::Entity held : world_->query<rp::Entity, rp::With<ViewInputOwner>>()) {
            owner = held;
            break;
        }
        if (!owner) break;
        world_->remove<ViewInputOwner>(*owner);
    }
    world_->insert(entity, ViewInputOwner{});
    edited_ = true;
}

// Needs a finished layout: a pane without a rect is not shown, and it must not keep the marks it
// got while it was.
void EditorTileBehavior::clear_inactive_markers(const Tiles& tiles) {
    for (const auto& [id, tile] : tiles.all()) {
        const ViewInstance* pane = tile.pane();
        if (pane == nullptr || tiles.rect(id)) continue;
        const std::optional<rp::Entity> entity = live_entity(pane->id);
        if (!entity) continue;
        world_->remove<ViewActive>(*entity);
        world_->remove<ViewHovered>(*entity);
        world_->remove<ViewInputOwner>(*entity);
    }
}

}  // namespace tarquen_editor::workspace

/*
 * Lays out, draws and edits the tile tree inside one borderless ImGui window that covers a given
 * region. The constructor opens the window and recovers a running drag from its storage, and the
 * destructor closes it, so draw belongs in between. Draw drops dead panes, lays out the tree,
 * walks it from the root and only then applies a requested close or a finished drop. Tab bars
 * record the tab centres from which the drop index is counted. Closing, selecting and dropping set
 * reshaped_, which brings another layout at the end.
 */
#include "gui_terms.hpp"

#include <tarquen_editor/workspace/tile_tree_ui.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <vector>

namespace tarquen_editor::workspace {

namespace {

/// A drawn tab's button, for the drop index of a dragged tab.
struct TabSlot {
    TileId group;
    TileId tile;
    float center_x = 0.0f;
};

/// The tabs of the current frame; kept between frames so drawing allocates
/// nothing once warm.
std::vector<TabSlot>& tab_slots() {
    static thread_local std::vector<TabSlot> slots;
    return slots;
}

/// Half the width of a separator's grab zone.
constexpr float kSeparatorGrab = 4.0f;
/// The share of a tile's body, from each edge, that drops beside it.
constexpr float kSideZone = 0.25f;

// The right and bottom edges are excluded, so a point on the edge shared by two touching tiles
// belongs to one of them.
bool contains(Rect rect, ImVec2 point) {
    return point.x >= rect.min_x && point.x < rect.max_x && point.y >= rect.min_y && point.y < rect.max_y;
}

ImVec2 min_of(Rect rect) { return ImVec2(rect.min_x, rect.min_y); }
ImVec2 max_of(Rect rect) { return ImVec2(rect.max_x, rect.max_y); }

/// Whether `tile` is `ancestor` or lies below it.
bool is_within(const Tiles& tiles, TileId tile, TileId ancestor) {
    // Starts at the tile itself and climbs through the parents until none is left.
    for (std::optional<TileId> at = tile; at; at = tiles.parent_of(*at)) {
        if (*at == ancestor) return true;
    }
    return false;
}

/// The separator of a split between two neighbours: where the pointer grabs it.
struct SeparatorSpan {
    TileId split;
    // Index in the split's children of the shown child before the separator.
    std::size_t boundary = 0;
    // The gap between the two neighbours, which is where the separator is painted.
    Rect line;
    Rect grab;
};

/// Calls `f` with each separator between shown neighbours of the tree.
template <class F>
void for_each_separator(const Tiles& tiles, F&& f) {
    for (const auto& [id, tile] : tiles.all()) {
        const Linear* split = tile.linear();
        const std::optional<Rect> area = tiles.rect(id);
        if (split == nullptr || !area) continue;
        std::optional<Rect> before;
        std::size_t before_index = 0;
        for (std::size_t index = 0; index < split->children.size(); ++index) {
            const std::optional<Rect> rect = tiles.rect(split->children[index]);
            // Hidden children have no rect and get no separator. With children 0, 1 and 2 and 1
            // hidden, a single separator is reported between 0 and 2, with boundary 0.
            if (!rect) continue;
            if (before) {
                // Both rects start as the split's whole area; the branches below narrow only the
                // axis the split runs along.
                SeparatorSpan span{id, before_index, *area, *area};
                if (split->dir == LinearDir::Horizontal) {
                    // The grab zone is centred on the gap and may be wider than it. Neighbours
                    // ending at 200 and starting at 202 give a centre of 201 and a zone from 197
                    // to 205.
                    const float x = (before->max_x + rect->min_x) * 0.5f;
                    span.line.min_x = before->max_x;
                    span.line.max_x = rect->min_x;
                    span.grab.min_x = x - kSeparatorGrab;
                    span.grab.max_x = x + kSeparatorGrab;
                } else {
                    const float y = (before->max_y + rect->min_y) * 0.5f;
                    span.line.min_y = before->max_y;
                    span.line.max_y = rect->min_y;
                    span.grab.min_y = y - kSeparatorGrab;
                    span.grab.max_y = y + kSeparatorGrab;
                }
                f(span, split->dir);
            }
            before = rect;
            before_index = index;
        }
    }
}

// The id depends on the ID stack at the call, so dragging and painting must both ask for it from
// the tree window's own scope to get the same one.
ImGuiID separator_id(const SeparatorSpan& span) {
    ImGui::PushID("separator");
    ImGui::PushID(static_cast<int>(span.split.value));
    ImGui::PushID(static_cast<int>(span.boundary));
    const ImGuiID id = ImGui::GetID("grab");
    ImGui::PopID();
    ImGui::PopID();
    ImGui::PopID();
    return id;
}

}  // namespace

// With a padding of 8, a title 60 wide gives a tab of 76; a closable tab adds the gap and the
// button to that.
float tab_width(float title_width, const EditorStyle& style, bool closable) noexcept {
    float width = title_width + 2.0f * style.tab_title_padding;
    if (closable) width += style.tab_close_gap + TileTreeUi::kCloseButtonSize;
    return width;
}

// Returns the title unchanged if it fits, else the longest shortened form that fits together with
// the ellipsis. If none fits, the bare ellipsis comes back even when it is wider than max_width.
std::string elide_title(std::string_view title, float max_width, TextWidth width) {
    if (width(title) <= max_width) return std::string(title);
    constexpr std::string_view kEllipsis = "…";
    std::string elided(title);
    while (!elided.empty()) {
        // Drop one whole UTF-8 character from the end.
        std::size_t end = elided.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(elided[end]) & 0xC0) == 0x80) --end;
        // For a title ending in "é", stored as two bytes, the loop has stepped back over the
        // second byte, so both go and no broken character is left.
        elided.resize(end);
        elided += kEllipsis;
        if (width(elided) <= max_width) return elided;
        // Takes the ellipsis off again so the next pass shortens the title itself.
        elided.resize(end);
    }
    return std::string(kEllipsis);
}

namespace {

// A title cut shorter than this many characters no longer tells the tabs apart.
constexpr std::size_t kReadableCharacters = 4;

// Steps over the lead byte and then its continuation bytes, so the result is the start of the next
// character or the end of the text.
std::size_t next_character(std::string_view text, std::size_t at) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
}

// The width of a tab whose title keeps its first few characters.
float readable_width(const BarTab& tab, const EditorStyle& style, TextWidth measure) {
    std::size_t end = 0;
    for (std::size_t kept = 0; kept < kReadableCharacters && end < tab.title.size(); ++kept) end = next_character(tab.title, end);
    // A title of four characters or fewer cannot be cut usefully and needs its whole width.
    if (end >= tab.title.size()) return tab.width;
    const float readable = measure(std::string_view(tab.title).substr(0, end)) + measure("…");
    // The ellipsis can be wider than the characters it replaces, so the result is capped at the
    // whole width. The clamp in fit_tabs relies on this.
    return std::min(tab.width, tab_width(readable, style, tab.closable));
}

}  // namespace

// Splits the tabs into those kept on the bar and those left over, then shortens the kept titles to
// fill the room. Nothing changes if the whole widths already fit.
void fit_tabs(std::vector<BarTab>& tabs, std::vector<BarTab>& overflow, float room, std::optional<TileId> active,
              const EditorStyle& style, TextWidth measure) {
    overflow.clear();
    float total = 0.0f;
    for (const BarTab& tab : tabs) total += tab.width;
    if (total <= room || tabs.empty()) return;
    // The active tab stays, then every other one, in bar order, whose readable
    // width still fits; with no active tab on the bar the first one stays.
    const bool has_active = std::any_of(tabs.begin(), tabs.end(), [&](const BarTab& tab) { return tab.tile == active; });
    const TileId staying = has_active ? *active : tabs.front().tile;
    // The staying tab's room is reserved before the others are tried, so tabs ahead of it on the
    // bar cannot use it up.
    float used = 0.0f;
    for (const BarTab& tab : tabs) {
        if (tab.tile == staying) used += readable_width(tab, style, measure);
    }
    std::size_t kept = 0;
    for (BarTab& tab : tabs) {
        bool keep = tab.tile == staying;
        if (!keep) {
            const float readable = readable_width(tab, style, measure);
            // A tab that does not fit does not end the search: a narrower one after it may still
            // be kept.
            keep = used + readable <= room;
            if (keep) used += readable;
        }
        if (keep) {
            // Kept tabs move forward over the gaps in their old order. The test avoids moving a
            // tab onto itself, which could lose its title.
            if (&tabs[kept] != &tab) tabs[kept] = std::move(tab);
            ++kept;
        } else {
            overflow.push_back(std::move(tab));
        }
    }
    tabs.resize(kept);
    // Every tab gets the same share of the bar, within its readable and its
    // whole width (a lone tab wider than the bar, within the bar); the share
    // that fills the bar is found by halving.
    const auto width_at = [&](const BarTab& tab, float share) {
        // The lower bound stays at or below the upper one, as std::clamp requires, because a
        // readable width is at most the whole width.
        return std::clamp(share, std::min(readable_width(tab, style, measure), room), tab.width);
    };
    // Three tabs of 100 with a readable width of 50 in a room of 240: 120 is too much (300), 60
    // fits (180), 90 is too much (270), 75 fits (225), and so on towards 80 each.
    float low = 0.0f;
    float high = room;
    for (int step = 0; step < 32; ++step) {
        const float share = (low + high) * 0.5f;
        float shared = 0.0f;
        for (const BarTab& tab : tabs) shared += width_at(tab, share);
        (shared > room ? high : low) = share;
    }
    for (BarTab& tab : tabs) {
        // The low end is used because it is the side whose sum was found to fit.
        const float width = width_at(tab, low);
        // Within a hundredth of a point the halving reached the whole width.
        if (width >= tab.width - 0.01f) continue;
        const float chrome = tab_width(0.0f, style, tab.closable);
        tab.title = elide_title(tab.title, std::max(0.0f, width - chrome), measure);
        // The cut title is usually a little narrower than its share; the tab keeps the full share
        // so the bar stays filled.
        tab.width = std::max(width, tab_width(measure(tab.title), style, tab.closable));
    }
}

// No background: a viewport's tile shows the window's camera behind it.
TileTreeUi::TileTreeUi(Rect region) : region_(region) {
    // A region with its edges crossed gives a size of zero instead of a negative one.
    ImGui::SetNextWindowPos(min_of(region));
    ImGui::SetNextWindowSize(ImVec2(std::max(0.0f, region.max_x - region.min_x), std::max(0.0f, region.max_y - region.min_y)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin(Tiles::kTreeId.data(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground);
    // Begin has already taken the three values for this window, so they are removed before they
    // can reach anything drawn inside.
    ImGui::PopStyleVar(3);
    // Keyed in the window's own scope, whatever the ID stack when it changes.
    drag_key_ = ImGui::GetID("dragged_tile");
    // The running drag lives in the window's storage as an int, with 0 meaning none, and is read
    // back here.
    const int held = ImGui::GetStateStorage()->GetInt(drag_key_, 0);
    if (held != 0) dragged_ = TileId{static_cast<std::uint64_t>(held)};
}

// ImGui requires End after Begin whatever Begin returned.
TileTreeUi::~TileTreeUi() { ImGui::End(); }

bool TileTreeUi::dragging() const { return dragged_.has_value(); }

void TileTreeUi::draw(Tiles& tiles, EditorTileBehavior& behavior) {
    // Dead panes go before the layout, so they take up no space and are not drawn.
    keep_panes(tiles, behavior);
    if (dragged_ && !tiles.contains(*dragged_)) dragged_.reset();
    const EditorStyle& style = behavior.style();
    tiles.layout(region_, style.separator_width, style.tab_strip_height);
    // A moved separator changes the rects, so they are computed again before anything is drawn
    // from them.
    if (drag_separators(tiles, behavior)) tiles.layout(region_, style.separator_width, style.tab_strip_height);
    // The slots describe this frame's bars only; left-over ones would distort the drop index.
    tab_slots().clear();
    if (const std::optional<TileId> root = tiles.root()) draw_tile(tiles, *root, behavior);
    paint_separators(tiles, behavior);
    // The close was only noted while drawing. Removing the tile during the walk would pull it from
    // under the code still reading the tree.
    if (closing_) {
        tiles.remove(*closing_);
        tiles.simplify();
        behavior.on_edit(TreeEdit::Closed);
        closing_.reset();
        reshaped_ = true;
    }
    drag_and_drop(tiles, behavior);
    // What is shown changed while drawing: the layout tells the shown tiles.
    if (reshaped_) tiles.layout(region_, style.separator_width, style.tab_strip_height);
}

// Removing a tile changes the collection being walked, so each pass removes one pane and the scan
// starts over. Simplifying waits until the last one is gone.
void TileTreeUi::keep_panes(Tiles& tiles, EditorTileBehavior& behavior) {
    bool dropped = false;
    for (;;) {
        std::optional<TileId> gone;
        for (const auto& [id, tile] : tiles.all()) {
            const ViewInstance* pane = tile.pane();
            if (pane != nullptr && !behavior.retain_pane(*pane)) {
                gone = id;
                break;
            }
        }
        if (!gone) break;
        tiles.remove(*gone);
        dropped = true;
    }
    if (dropped) tiles.simplify();
}

bool TileTreeUi::drag_separators(Tiles& tiles, EditorTileBehavior& behavior) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiIO& io = ImGui::GetIO();
    // Panes are child windows over the grab zones, so the zones are hit
    // by the pointer rather than as items of this window.
    const bool over_tree = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows);
    const float gap = behavior.style().separator_width;
    struct Drag {
        TileId split;
        std::size_t boundary = 0;
        float delta = 0.0f;
    };
    std::optional<Drag> drag;
    for_each_separator(tiles, [&](const SeparatorSpan& span, LinearDir dir) {
        const ImGuiID id = separator_id(span);
        // Hover counts only while no other widget is active, so a drag that began elsewhere cannot
        // grab a separator on its way.
        const bool hovered = over_tree && ImGui::GetActiveID() == 0 && contains(span.grab, io.MousePos);
        if (hovered || ImGui::GetActiveID() == id) {
            ImGui::SetMouseCursor(dir == LinearDir::Horizontal ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
        }
        if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
            ImGui::SetActiveID(id, window);
            ImGui::FocusWindow(window);
        }
        // From here on the active id decides, not the grab zone, so a fast pointer may leave the
        // zone without dropping the separator.
        if (ImGui::GetActiveID() != id) return;
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            ImGui::ClearActiveID();
            return;
        }
        const float delta = dir == LinearDir::Horizontal ? io.MouseDelta.x : io.MouseDelta.y;
        if (delta != 0.0f) drag = Drag{span.split, span.boundary, delta};
    });
    if (!drag) return false;
    // Applied after the walk, since moving the boundary changes the split being read. One record
    // is enough because only one id can be active.
    tiles.drag_separator(drag->split, drag->boundary, drag->delta, gap);
    behavior.on_edit(TreeEdit::Resized);
    return true;
}

void TileTreeUi::paint_separators(const Tiles& tiles, const EditorTileBehavior& behavior) const {
    const EditorStyle& style = behavior.style();
    const ImGuiIO& io = ImGui::GetIO();
    const bool over_tree = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    for_each_separator(tiles, [&](const SeparatorSpan& span, LinearDir dir) {
        const bool active = ImGui::GetActiveID() == separator_id(span);
        // The same test as in drag_separators, so the separator that lights up is the one a press
        // would grab.
        const bool hovered = over_tree && ImGui::GetActiveID() == 0 && contains(span.grab, io.MousePos);
        ImU32 color = gui::packed(style.separator_color);
        if (active) {
            color = gui::active_stroke(style);
        } else if (hovered) {
            color = gui::hovered_stroke(style);
        }
        const bool across = dir == LinearDir::Horizontal;
        const float middle = across ? (span.line.min_x + span.line.max_x) * 0.5f : (span.line.min_y + span.line.max_y) * 0.5f;
        const ImVec2 from = across ? ImVec2(middle, span.line.min_y) : ImVec2(span.line.min_x, middle);
        const ImVec2 to = across ? ImVec2(middle, span.line.max_y) : ImVec2(span.line.max_x, middle);
        painter->AddLine(from, to, color, style.separator_width);
    });
}

void TileTreeUi::draw_tile(Tiles& tiles, TileId id, EditorTileBehavior& behavior) {
    const std::optional<Rect> rect = tiles.rect(id);
    const Tile* tile = tiles.get(id);
    // Tiles that were not laid out, such as hidden ones, end the recursion here.
    if (!rect || tile == nullptr) return;
    if (const ViewInstance* pane = tile->pane()) {
        ImGui::SetCursorScreenPos(min_of(*rect));
        ImGui::PushID(static_cast<int>(id.value));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        const bool open = ImGui::BeginChild("pane", ImVec2(rect->max_x - rect->min_x, rect->max_y - rect->min_y), false,
                                            ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                                ImGuiWindowFlags_NoBackground);
        // The padding is meant for the child window alone, so it is removed before the pane's
        // content is drawn.
        ImGui::PopStyleVar();
        if (open) behavior.draw_pane(id, *pane);
        // Must be called even when BeginChild returned false.
        ImGui::EndChild();
        ImGui::PopID();
        return;
    }
    if (tile->tabs() != nullptr) {
        draw_tab_bar(tiles, id, *rect, behavior);
        // The bar may have closed a tab: look the group up again.
        const Tile* group = tiles.get(id);
        if (group != nullptr && group->tabs() != nullptr && group->tabs()->active) {
            // Only the active tab's content is drawn; the other tabs appear on the bar alone.
            draw_tile(tiles, *group->tabs()->active, behavior);
        }
        return;
    }
    // Splits and grids draw nothing themselves; their children carry their own rects.
    tile->for_each_child([&](TileId child) { draw_tile(tiles, child, behavior); });
}

// Measures the visible tabs, fits them into the bar, draws them from left to right and leaves the
// rest to the pane menu. A nested group's bar is drawn after this one has returned, so the two can
// share the static buffers.
void TileTreeUi::draw_tab_bar(Tiles& tiles, TileId group, Rect area, EditorTileBehavior& behavior) {
    const EditorStyle& style = behavior.style();
    // A group lower than the strip gets a bar cut to its own height.
    const float height = std::min(style.tab_strip_height, area.max_y - area.min_y);
    const Rect bar{area.min_x, area.min_y, area.max_x, area.min_y + height};
    ImGui::GetWindowDrawList()->AddRectFilled(min_of(bar), max_of(bar), gui::window_fill());
    // A square at the right end: a bar from 0 to 300 with a height of 24 has its menu from 276 to
    // 300 and leaves 276 for the tabs. On a bar narrower than its height the menu takes it all.
    const Rect menu{std::max(bar.min_x, bar.max_x - height), bar.min_y, bar.max_x, bar.max_y};

    // Keeps tabs from painting over the menu button and from taking its clicks.
    ImGui::PushClipRect(min_of(bar), ImVec2(menu.min_x, bar.max_y), true);
    // Kept between frames, as the tab slots are, so drawing allocates nothing once warm.
    static thread_local std::vector<BarTab> shown;
    shown.clear();
    for (const TileId child : tiles.get(group)->tabs()->children) {
        if (!tiles.is_visible(child)) continue;
        std::string title = behavior.tab_title(tiles, child);
        const bool closable = behavior.is_tab_closable(tiles, child);
        const float width = tab_width(ImGui::CalcTextSize(title.c_str()).x, style, closable);
        shown.push_back(BarTab{child, std::move(title), closable, width});
    }
    static thread_local std::vector<BarTab> overflow;
    fit_tabs(shown, overflow, menu.min_x - bar.min_x, tiles.get(group)->tabs()->active, style,
             [](std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; });
    float x = bar.min_x;
    for (const BarTab& tab : shown) {
        const Rect rect{x, bar.min_y, x + tab.width, bar.max_y};
        ImGui::PushID(static_cast<int>(tab.tile.value));
        // Selecting a tab changes the group: read it for each.
        draw_tab(tiles, tab.tile, tiles.get(group)->tabs()->active == tab.tile, rect, tab.title, tab.closable, behavior);
        ImGui::PopID();
        // The centre is what drop_target compares with the pointer to find the drop position.
        tab_slots().push_back(TabSlot{group, tab.tile, (rect.min_x + rect.max_x) * 0.5f});
        x += tab.width;
    }
    ImGui::PopClipRect();
    // A tab left off a narrow bar is chosen from the pane menu.
    const std::optional<TileId> chosen = behavior.pane_menu_button(tiles, group, menu, overflow);
    // A tab chosen from the menu is treated like a clicked one: it becomes active, gets the focus
    // and may claim the input. It had no rect on the bar, so it is reported as not hovered.
    if (chosen && tiles.get(*chosen) != nullptr) {
        tiles.make_active(*chosen);
        behavior.on_tab_response(tiles, *chosen, false, true);
        behavior.on_edit(TreeEdit::TabSelected);
        reshaped_ = true;
    }
}

void TileTreeUi::draw_tab(Tiles& tiles, TileId tile, bool active, Rect rect, const std::string& title, bool closable,
                          EditorTileBehavior& behavior) {
    const EditorStyle& style = behavior.style();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // Taken before the press is handled, so the frame in which a drag begins still paints the tab.
    const bool being_dragged = dragged_ == tile;
    const Rect inner{rect.min_x + style.tab_title_padding, rect.min_y + style.tab_title_padding,
                     rect.max_x - style.tab_title_padding, rect.max_y - style.tab_title_padding};
    const float middle = (rect.min_y + rect.max_y) * 0.5f;
    const ImRect close(inner.max_x - kCloseButtonSize, middle - kCloseButtonSize * 0.5f, inner.max_x,
                       middle + kCloseButtonSize * 0.5f);

    // The close button takes the pointer first: the tab under it is then
    // not hovered.
    bool close_hovered = false;
    bool close_held = false;
    bool close_clicked = false;
    if (closable && !being_dragged) {
        const ImGuiID close_id = ImGui::GetID("tab_close_btn");
        ImGui::ItemAdd(close, close_id);
        close_clicked = ImGui::ButtonBehavior(close, close_id, &close_hovered, &close_held);
    }
    const ImRect bounds(min_of(rect), max_of(rect));
    const ImGuiID id = ImGui::GetID("tab");
    ImGui::ItemAdd(bounds, id);
    bool hovered = false;
    bool held = false;
    const bool clicked = ImGui::ButtonBehavior(bounds, id, &hovered, &held);
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (close_hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow);
    // IsMouseDragging waits until the pointer has moved past ImGui's threshold, so a plain click
    // does not start a drag.
    if (held && !dragged_ && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        dragged_ = tile;
        // Also written to the window's storage, where the constructor finds it in the next frame.
        ImGui::GetStateStorage()->SetInt(drag_key_, static_cast<int>(tile.value));
        behavior.on_edit(TreeEdit::DragStarted);
    }

    if (!being_dragged && ImGui::IsRectVisible(bounds.Min, bounds.Max)) {
        const TabColors colors = behavior.tab_colors(tiles, tile, active);
        painter->AddRectFilled(bounds.Min, bounds.Max, colors.background);
        painter->AddText(ImVec2(inner.min_x, middle - ImGui::GetTextLineHeight() * 0.5f), colors.text, title.c_str());
        if (closable) {
            const ImU32 stroke = gui::state_stroke(style, close_hovered, close_held);
            const ImVec2 a(close.Min.x + 2.0f, close.Min.y + 2.0f);
            const ImVec2 b(close.Max.x - 2.0f, close.Max.y - 2.0f);
            painter->AddLine(a, b, stroke);
            painter->AddLine(ImVec2(b.x, a.y), ImVec2(a.x, b.y), stroke);
        }
        const bool middle_clicked = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Middle);
        // The behavior may refuse the close. If it agrees, the view has already ended and draw
        // removes the tile after the walk.
        if (closable && (close_clicked || middle_clicked) && behavior.on_tab_close(tiles, tile)) closing_ = tile;
    }

    // A click that closes the tab must not select it as well, or the focus would go to a view that
    // has just ended.
    const bool selected = clicked && !close_clicked && closing_ != tile;
    behavior.on_tab_response(tiles, tile, hovered, selected);
    if (selected && !active) {
        tiles.make_active(tile);
        behavior.on_edit(TreeEdit::TabSelected);
        reshaped_ = true;
    }
}

// Finds where the dragged tile would land: over a bar it gives a tab index, near an edge of the
// body a side, and in the middle the end of the group's tabs. No result means that releasing the
// tile leaves it where it is.
std::optional<DropTarget> TileTreeUi::drop_target(const Tiles& tiles, TileId dragged, float tab_bar_height) const {
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    for (const auto& [id, tile] : tiles.all()) {
        const Tabs* tabs = tile.tabs();
        const std::optional<Rect> area = tiles.rect(id);
        // The dragged tile and everything below it are skipped, since a tile cannot be moved into
        // itself.
        if (tabs == nullptr || !area || !contains(*area, pointer) || is_within(tiles, id, dragged)) continue;
        const float bar_bottom = area->min_y + tab_bar_height;
        if (pointer.y < bar_bottom) {
            std::size_t index = 0;
            for (const TabSlot& slot : tab_slots()) {
                // Counts this group's tabs whose centre lies left of the pointer, without the
                // dragged one. With centres at 50, 150 and 250 and the pointer at 200 the index is
                // 2, or 1 if the first tab is the one dragged.
                if (slot.group == id && slot.tile != dragged && slot.center_x < pointer.x) ++index;
            }
            return DropTarget{id, std::nullopt, index};
        }
        // Beside the group it leaves empty would drop it nowhere.
        if (tabs->children.size() == 1 && tabs->children.front() == dragged) return std::nullopt;
        const float width = area->max_x - area->min_x;
        const float height = area->max_y - bar_bottom;
        // Distances are shares of the body, so the side zones grow with the tile. In a body 400
        // wide and 300 high, a pointer 40 from the left at half height has left 0.1 and top 0.5;
        // 0.1 is within 0.25, so the side is Left.
        const float left = (pointer.x - area->min_x) / width;
        const float top = (pointer.y - bar_bottom) / height;
        const float nearest = std::min({left, 1.0f - left, top, 1.0f - top});
        if (nearest > kSideZone) return DropTarget{id, std::nullopt, tabs->children.size()};
        Side side = Side::Bottom;
        // In a corner with equal distances, left and right win over top and bottom.
        if (nearest == left) {
            side = Side::Left;
        } else if (nearest == 1.0f - left) {
            side = Side::Right;
        } else if (nearest == top) {
            side = Side::Top;
        }
        return DropTarget{id, side, 0};
    }
    return std::nullopt;
}

// While the button is down this only paints the preview; the tree changes in the frame the button
// is found released.
void TileTreeUi::drag_and_drop(Tiles& tiles, EditorTileBehavior& behavior) {
    if (!dragged_) return;
    const EditorStyle& style = behavior.style();
    const std::optional<DropTarget> target = drop_target(tiles, *dragged_, style.tab_strip_height);
    // The target was worked out just before, from this frame's rects and tab slots, so the drop
    // goes where the pointer is now.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (target) {
            if (target->side) {
                tiles.move_beside(*dragged_, target->target, *target->side);
            } else {
                tiles.move_to_tabs(*dragged_, target->target, target->index);
            }
            tiles.simplify();
            behavior.on_edit(TreeEdit::Dropped);
            reshaped_ = true;
        }
        // Cleared with or without a target; otherwise the next frame would take up the drag again.
        ImGui::GetStateStorage()->SetInt(drag_key_, 0);
        dragged_.reset();
        return;
    }

    // The preview lies over the panes, which are windows of their own.
    ImDrawList* painter = ImGui::GetForegroundDrawList();
    // Covers the place the tile came from; a tile that is not laid out has no rect and needs no
    // cover.
    if (const std::optional<Rect> own = tiles.rect(*dragged_)) {
        painter->AddRectFilled(min_of(*own), max_of(*own), gui::panel_fill());
    }
    if (target) {
        // drop_target returns only tiles that have a rect, so it can be read without a test.
        Rect zone = *tiles.rect(target->target);
        const float middle_x = (zone.min_x + zone.max_x) * 0.5f;
        const float body_top = zone.min_y + style.tab_strip_height;
        const float middle_y = (body_top + zone.max_y) * 0.5f;
        // No side means joining the group, so the whole body is marked even when the pointer is
        // over the bar. A left or right zone also covers its half of the bar.
        if (!target->side) {
            zone.min_y = body_top;
        } else if (*target->side == Side::Left) {
            zone.max_x = middle_x;
        } else if (*target->side == Side::Right) {
            zone.min_x = middle_x;
        } else if (*target->side == Side::Top) {
            zone.min_y = body_top;
            zone.max_y = middle_y;
        } else {
            zone.min_y = middle_y;
        }
        // Keeps the hover colour but replaces its alpha with 96 of 255, so the pane below stays
        // visible.
        const ImU32 veil = (gui::hovered_fill() & ~IM_COL32_A_MASK) | IM_COL32(0, 0, 0, 96);
        painter->AddRectFilled(min_of(zone), max_of(zone), veil);
    }
    const std::string title = behavior.tab_title(tiles, *dragged_);
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    const ImVec2 size = ImGui::CalcTextSize(title.c_str());
    // The floating tab hangs from the pointer and is sized without a close button.
    const ImVec2 box(pointer.x + tab_width(size.x, style, false), pointer.y + style.tab_strip_height);
    painter->AddRectFilled(pointer, box, gui::panel_fill());
    painter->AddText(ImVec2(pointer.x + style.tab_title_padding, pointer.y + (style.tab_strip_height - size.y) * 0.5f),
                     gui::hovered_stroke(style), title.c_str());
}

}  // namespace tarquen_editor::workspace

#pragma once

// The tile tree drawn with Dear ImGui: one undecorated window over the
// workspace's region, a tab bar over every tab group, a child window per
// shown pane, separators that resize splits, and tabs dragged into another
// tab bar or beside a tile. What depends on the application is asked of
// `EditorTileBehavior`; every edit goes through the tree's operations and
// is followed by simplification.

#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/workspace/bar_tab.hpp>
#include <tarquen_editor/workspace/tile_behavior.hpp>
#include <tarquen_editor/workspace/tiles.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarquen_editor::workspace {

/// A tab button's width for a title of `title_width`.
float tab_width(float title_width, const EditorStyle& style, bool closable) noexcept;

/// The width of a text as the GUI draws it.
using TextWidth = float (*)(std::string_view text);

/// `title` when it is at most `max_width` wide; else its longest prefix of
/// whole characters that fits with "…" after it, followed by "…" (just "…"
/// when nothing else fits).
std::string elide_title(std::string_view title, float max_width, TextWidth width);

/// Makes tabs wider than a bar of `room` fit it: the tabs narrower than an
/// equal share keep their width, the others share the rest equally with
/// their titles elided, so that no close button lies past the bar. A title
/// keeps at least its first four characters: the tabs that do not fit so
/// move, in order, to `overflow` (emptied first), the `active` one never.
void fit_tabs(std::vector<BarTab>& tabs, std::vector<BarTab>& overflow, float room, std::optional<TileId> active,
              const EditorStyle& style, TextWidth width);

/// Where a dragged tile would go if it were dropped now.
struct DropTarget {
    TileId target;
    /// Into the tab group at `index`, or beside it on `side`.
    std::optional<Side> side;
    std::size_t index = 0;
};

class TileTreeUi {
public:
    /// The size of the close button's square.
    static constexpr float kCloseButtonSize = 12.0f;

    /// Opens the tree's window over `region` (screen points).
    explicit TileTreeUi(Rect region);
    ~TileTreeUi();
    TileTreeUi(const TileTreeUi&) = delete;
    TileTreeUi& operator=(const TileTreeUi&) = delete;

    /// Whether a tab is being dragged since an earlier frame.
    bool dragging() const;

    /// Keeps the live panes, lays the tree out and draws it.
    void draw(Tiles& tiles, EditorTileBehavior& behavior);

private:
    void keep_panes(Tiles& tiles, EditorTileBehavior& behavior);
    /// Resizes splits by their separators; whether a share moved.
    bool drag_separators(Tiles& tiles, EditorTileBehavior& behavior);
    void paint_separators(const Tiles& tiles, const EditorTileBehavior& behavior) const;
    void draw_tile(Tiles& tiles, TileId tile, EditorTileBehavior& behavior);
    void draw_tab_bar(Tiles& tiles, TileId group, Rect area, EditorTileBehavior& behavior);
    void draw_tab(Tiles& tiles, TileId tile, bool active, Rect rect, const std::string& title, bool closable,
                  EditorTileBehavior& behavior);
    std::optional<DropTarget> drop_target(const Tiles& tiles, TileId dragged, float tab_bar_height) const;
    void drag_and_drop(Tiles& tiles, EditorTileBehavior& behavior);

    Rect region_;
    std::optional<TileId> dragged_;
    std::optional<TileId> closing_;
    /// A tab was selected, closed or dropped during the draw.
    bool reshaped_ = false;
    unsigned int drag_key_ = 0;
};

}  // namespace tarquen_editor::workspace

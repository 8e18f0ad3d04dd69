#pragma once

// The editor style's metrics and colours that the shared view frame and the
// workspace's tile drawing read (a resource the style plug-in inserts at start).

#include <array>
#include <cstdint>

namespace tarquen_editor {

/// An sRGB colour with alpha, 8 bits a channel.
struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    friend bool operator==(const Color32&, const Color32&) = default;
};

struct EditorStyle {
    /// Inset of every ordinary view's content, in GUI units.
    float panel_margin = 8.0f;
    /// Text colours of the widget states: non-interactive, inactive,
    /// hovered, active, open.
    std::array<Color32, 5> view_text_colors{{{160, 160, 160, 255},
                                             {208, 208, 208, 255},
                                             {220, 220, 220, 255},
                                             {232, 232, 232, 255},
                                             {232, 232, 232, 255}}};
    /// The idle line between neighbouring tiles.
    Color32 separator_color{40, 40, 40, 255};
    /// The gap between neighbouring tiles and the idle separator's width.
    float separator_width = 0.5f;
    /// The height of every tab bar.
    float tab_strip_height = 28.0f;
    /// The font size of the pane menu button's "..." glyph.
    float pane_menu_icon_size = 16.0f;
    /// The space between a tab's edges and its title.
    float tab_title_padding = 12.0f;
    /// The gap between a tab's title and its close button.
    float tab_close_gap = 4.0f;
    /// The least width of a combo box's drop-down.
    float combo_width = 100.0f;
};

}  // namespace tarquen_editor

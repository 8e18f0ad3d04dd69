#pragma once

// The editor style's metrics and colours that the shared view frame reads
// (a resource the style plug-in inserts at start).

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
};

}  // namespace tarquen_editor

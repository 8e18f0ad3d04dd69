#pragma once

// The editor's single source of fonts, colours and metrics (a resource the
// style plug-in inserts at build time). Every editor part that draws reads
// its metrics from it; the GUI style and fonts derived from it are
// installed once.

#include <render_platform/app/plugin.hpp>

#include <array>
#include <cstdint>
#include <string_view>

namespace tarquen_editor {

/// A colour with alpha, 8 bits a channel, premultiplied by alpha.
struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    friend bool operator==(const Color32&, const Color32&) = default;

    static constexpr Color32 grey(std::uint8_t n) noexcept { return {n, n, n, 255}; }
    static constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept { return {r, g, b, 255}; }
    /// From an unmultiplied colour, rounding each channel to the nearest integer.
    static constexpr Color32 premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) noexcept {
        const auto times = [a](std::uint8_t c) { return static_cast<std::uint8_t>((c * a + 127) / 255); };
        return {times(r), times(g), times(b), a};
    }
};

struct EditorStyle {
    std::string_view font_name = "Inter Medium";
    std::string_view fallback_font_name = "Droid Sans Fallback";
    std::array<float, 2> restore_back_offset{2.0f, 0.5f};
    std::array<float, 2> restore_front_offset{0.5f, 2.0f};
    Color32 noninteractive_text_color = Color32::grey(179);
    Color32 inactive_text_color = Color32::grey(214);
    Color32 hovered_text_color = Color32::grey(220);
    Color32 active_text_color = Color32::grey(255);
    Color32 open_text_color = Color32::grey(255);
    Color32 selection_stroke_color = Color32::grey(255);
    /// Text colours of the widget states inside views: non-interactive,
    /// inactive, hovered, active, open.
    std::array<Color32, 5> view_text_colors{
        {Color32::grey(160), Color32::grey(208), Color32::grey(220), Color32::grey(232), Color32::grey(232)}};
    Color32 weak_text_color = Color32::rgb(125, 140, 146);
    Color32 hyperlink_color = Color32::rgb(202, 216, 222);
    Color32 noninteractive_fill = Color32::grey(13);
    Color32 noninteractive_weak_fill = Color32::grey(13);
    Color32 noninteractive_border_color = Color32::rgb(39, 38, 38);
    Color32 inactive_fill = Color32::rgb(39, 38, 38);
    Color32 hovered_fill = Color32::rgb(44, 43, 43);
    /// Also the title bar buttons' hover fill.
    Color32 hovered_weak_fill = Color32::rgb(44, 43, 43);
    Color32 active_fill = Color32::rgb(44, 43, 43);
    Color32 active_weak_fill = Color32::grey(55);
    Color32 open_fill = Color32::rgb(44, 43, 43);
    Color32 open_weak_fill = Color32::rgb(44, 43, 43);
    Color32 selection_fill = Color32::premultiplied(24, 106, 221, 230);
    Color32 faint_bg_color = Color32::grey(23);
    Color32 extreme_bg_color = Color32::grey(10);
    Color32 code_bg_color = Color32::grey(33);
    Color32 warn_color = Color32::rgb(255, 122, 12);
    Color32 error_color = Color32::rgb(171, 1, 22);
    Color32 window_shadow_color = {0, 0, 0, 150};
    /// Floating windows; the title bar's bottom line.
    Color32 window_fill = Color32::grey(30);
    /// Panels, the window border and the toolbar strip.
    Color32 panel_fill = Color32::grey(20);
    Color32 popup_shadow_color = {0, 0, 0, 150};
    Color32 text_cursor_color = Color32::rgb(90, 129, 255);
    /// The toolbar's edge line; the idle line between tiles.
    Color32 separator_color = Color32::grey(40);
    /// Separator lines; the gap between neighbouring tiles.
    float separator_width = 0.5f;
    /// Inset of every ordinary view's content, in GUI units.
    float panel_margin = 8.0f;
    float tab_strip_height = 28.0f;
    float pane_menu_icon_size = 16.0f;
    float tab_title_padding = 12.0f;
    float tab_close_gap = 4.0f;
    /// The least width of a combo box's drop-down.
    float combo_width = 100.0f;
    float toolbar_button_size = 40.0f;
    float toolbar_icon_size = 20.0f;
    float title_bar_height = 34.0f;
    /// Half the width of the window border.
    float window_border_width = 0.5f;
    float window_button_width = 42.0f;
    float close_button_width = 48.0f;
    /// Share of the title bar's width given to the title.
    float title_width_fraction = 0.5f;
    float window_icon_size = 10.0f;
    float window_icon_stroke_width = 1.0f;
    float close_icon_inset = 1.5f;
    float restore_icon_square = 7.0f;
    float maximize_icon_inset = 1.0f;
    float minimize_icon_inset = 1.0f;
    float resize_border_thickness = 6.0f;
    float resize_corner_size = 16.0f;
    Color32 log_error_color = Color32::rgb(255, 105, 129);
    Color32 log_warn_color = Color32::rgb(255, 122, 12);
    Color32 log_info_color = Color32::rgb(0, 218, 126);
    Color32 log_debug_color = Color32::rgb(173, 187, 255);
    Color32 log_trace_color = Color32::rgb(174, 194, 202);
    /// The window's clear colour: sRGB channels and alpha.
    std::array<float, 4> clear_color{10.0f / 255.0f, 10.0f / 255.0f, 10.0f / 255.0f, 1.0f};
    std::int8_t toolbar_padding = 8;
    std::int8_t title_bar_padding_left = 8;
    std::int8_t title_bar_padding_right = 0;
};

/// Publishes the style, sets the window's clear colour and, before the
/// first GUI frame, installs the editor's fonts and GUI style.
class EditorStylePlugin final : public render_platform::app::Plugin {
public:
    EditorStyle style;

    void build(render_platform::app::App& app) override;
};

}  // namespace tarquen_editor

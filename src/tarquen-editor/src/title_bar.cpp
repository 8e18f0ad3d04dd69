/*
 * Draws the window's title bar at the top of a shell region and turns clicks and drags on it into
 * window actions. TitleBar::draw takes its strip from the region, gets the label's room from
 * title_label_span and the text positions from title_text_layout, then paints the text and, where
 * they apply, the window buttons. The window isn't changed directly: input becomes a
 * request_action on the world, decided from one snapshot taken at the start of the draw.
 */
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/style/gui_style.hpp>
#include <tarquen_editor/title_bar.hpp>

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace tarquen_editor {

namespace rp = render_platform::app;

namespace {

constexpr const char* kEllipsis = "\u2026";
constexpr const char* kSeparator = " - ";

float text_width(std::string_view text) {
    return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
}

// Halves round up: 255 gives 127.5 and so 128.
std::uint8_t halved(std::uint8_t channel) { return static_cast<std::uint8_t>(std::clamp(std::lround(channel * 0.5f), 0l, 255l)); }

/// One window button in `min`..`max`; true when clicked.
bool window_button(WindowButton kind, ImVec2 min, ImVec2 max, bool focused, const EditorStyle& style) {
    ImGui::SetCursorScreenPos(min);
    // The kind tells the buttons apart, as they share one label. Restore and Maximize therefore
    // have different IDs although they take turns in the same slot.
    ImGui::PushID(static_cast<int>(kind));
    const bool clicked = ImGui::InvisibleButton("window_button", ImVec2(max.x - min.x, max.y - min.y));
    ImGui::PopID();
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    if (hovered) {
        // Ends one separator width above the bottom, leaving free the strip where draw puts the
        // bar's lower line.
        painter->AddRectFilled(min, ImVec2(max.x, max.y - style.separator_width), style::packed(style.hovered_weak_fill));
    }
    const ImU32 color = window_button_icon_color(kind, hovered, focused, style);
    const float side = style.window_icon_size;
    // Rounding puts the centred icon's corner on a whole pixel: a button from x = 100 to 146 with
    // a side of 15 gives 115.5, so 116.
    const float ix0 = std::round((min.x + max.x - side) / 2), iy0 = std::round((min.y + max.y - side) / 2);
    const float ix1 = ix0 + side, iy1 = iy0 + side;
    const float stroke = style.window_icon_stroke_width;
    switch (kind) {
        case WindowButton::Close: {
            const float c = style.close_icon_inset;
            painter->AddLine(ImVec2(ix0 + c, iy0 + c), ImVec2(ix1 - c, iy1 - c), color, stroke);
            painter->AddLine(ImVec2(ix1 - c, iy0 + c), ImVec2(ix0 + c, iy1 - c), color, stroke);
            break;
        }
        case WindowButton::Maximize: {
            const float m = style.maximize_icon_inset;
            painter->AddRect(ImVec2(ix0 + m, iy0 + m), ImVec2(ix1 - m, iy1 - m), color, 0.0f, 0, stroke);
            break;
        }
        case WindowButton::Minimize: {
            const float n = style.minimize_icon_inset;
            const float y = (iy0 + iy1) / 2;
            painter->AddLine(ImVec2(ix0 + n, y), ImVec2(ix1 - n, y), color, stroke);
            break;
        }
        case WindowButton::Restore: {
            const float s = style.restore_icon_square;
            const auto [bx, by] = style.restore_back_offset;
            const auto [fx, fy] = style.restore_front_offset;
            // Only the top and right edges of the back square are drawn; with the full front
            // square they read as two overlapping windows.
            painter->AddLine(ImVec2(ix0 + bx, iy0 + by), ImVec2(ix0 + bx + s, iy0 + by), color, stroke);
            painter->AddLine(ImVec2(ix0 + bx + s, iy0 + by), ImVec2(ix0 + bx + s, iy0 + by + s), color, stroke);
            painter->AddRect(ImVec2(ix0 + fx, iy0 + fy), ImVec2(ix0 + fx + s, iy0 + fy + s), color, 0.0f, 0, stroke);
            break;
        }
    }
    if (hovered) {
        // Indexed by the enum's value, so the order must follow that of WindowButton.
        static constexpr const char* kTooltips[] = {"Close the window", "Restore window", "Maximize window",
                                                    "Minimize the window"};
        ImGui::SetTooltip("%s", kTooltips[static_cast<int>(kind)]);
    }
    return clicked;
}

void draw_window_buttons(ImVec2 min, ImVec2 max, rp::World& world, const WindowChromeSnapshot& snap,
                         const EditorStyle& style) {
    // Right to left, touching each other.
    float right = max.x;
    // Each call hands out the slot to the left of the last one, so the order of the calls is the
    // order on screen. With a right edge of 800, a Close width of 50 and 40 for the others, the
    // slots are 750..800, 710..750 and 670..710.
    const auto next = [&](float width) {
        const ImVec2 button_min(right - width, min.y);
        const ImVec2 button_max(right, max.y);
        right -= width;
        return std::pair{button_min, button_max};
    };
    const auto [close_min, close_max] = next(style.close_button_width);
    if (window_button(WindowButton::Close, close_min, close_max, snap.focused, style)) {
        request_action(world, WindowChromeAction{WindowChromeAction::Close{}});
    }
    const auto [size_min, size_max] = next(style.window_button_width);
    // One slot serves both states, and the request is the opposite of the snapshot's.
    if (window_button(snap.maximized ? WindowButton::Restore : WindowButton::Maximize, size_min, size_max, snap.focused,
                      style)) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow);
        request_action(world, WindowChromeAction{WindowChromeAction::SetMaximized{!snap.maximized}});
    }
    const auto [minimize_min, minimize_max] = next(style.window_button_width);
    if (window_button(WindowButton::Minimize, minimize_min, minimize_max, snap.focused, style)) {
        request_action(world, WindowChromeAction{WindowChromeAction::Minimize{}});
    }
}

}  // namespace

ImU32 window_button_icon_color(WindowButton kind, bool hovered, bool focused, const EditorStyle& style) noexcept {
    // Only a hovered Close icon leaves the active text colour. The focus test comes after, so an
    // unfocused window dims that icon too.
    Color32 color = kind == WindowButton::Close && hovered ? Color32::grey(255) : style.active_text_color;
    if (!focused) color = {halved(color.r), halved(color.g), halved(color.b), halved(color.a)};
    return IM_COL32(color.r, color.g, color.b, color.a);
}

std::pair<float, float> title_label_span(float x0, float x1, bool buttons, const EditorStyle& style) noexcept {
    const float inset = (x1 - x0) * (1.0f - style.title_width_fraction) * 0.5f;
    const float left = std::min(x0 + inset, x1);
    float right = x1 - inset;
    // Must add up to the widths draw_window_buttons hands out, or the label would run under the
    // buttons.
    if (buttons) right = std::min(right, x1 - (2.0f * style.window_button_width + style.close_button_width));
    return {left, std::max(right, left)};
}

// Centres title, separator and document as one run, or starts at `left` when they are too wide. An
// empty separator_width means there is no document. Example: left 0, right 300, title 100,
// separator 20 and document 240 total 360, so x is 0 and the room is 180; the document doesn't
// fit, the ellipsis is set, and the tail too if the ellipsis is narrower than 180.
TitleTextLayout title_text_layout(float left, float right, float title_width, std::optional<float> separator_width,
                                  float document_width, float ellipsis_width) noexcept {
    TitleTextLayout placed;
    const float total = title_width + (separator_width ? *separator_width + document_width : 0.0f);
    placed.x = total > right - left ? left : (left + right) / 2 - total / 2;
    if (!separator_width) return placed;
    const float room = right - (placed.x + title_width + *separator_width);
    // No space is left after the separator, so neither document nor ellipsis is asked for.
    if (room <= 0.0f) return placed;
    placed.document = document_width <= room;
    placed.ellipsis = !placed.document;
    placed.tail = placed.ellipsis && room > ellipsis_width;
    return placed;
}

std::string title_hover_text(std::string_view title, std::optional<std::string_view> document) {
    std::string text(title);
    if (document) {
        text += kSeparator;
        text += *document;
    }
    return text;
}

void TitleBar::draw(ShellRegion& region, rp::World& world, std::optional<std::string_view> document) const {
    const EditorStyle style = expect_resource<EditorStyle>(world).read();
    const std::optional<WindowChromeSnapshot> snap = snapshot(world);
    // Returns before take_top, so the region keeps its full height when there is no snapshot.
    if (!snap) return;
    ImVec2 min;
    ImVec2 max;
    region.take_top(style.title_bar_height, min, max);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, max, style::packed(style.panel_fill));
    const float x0 = min.x + style.title_bar_padding_left;
    const float x1 = max.x - style.title_bar_padding_right;
    const float y0 = min.y, y1 = max.y;
    const bool buttons = snap->client_decorations && snap->windowed;
    const auto [left, right] = title_label_span(x0, x1, buttons, style);

    ImGui::PushID("title_bar");
    // An empty span gets no hit area, as InvisibleButton doesn't accept a zero size.
    if (snap->windowed && right > left) {
        ImGui::SetCursorScreenPos(ImVec2(left, y0));
        ImGui::InvisibleButton("title_label", ImVec2(right - left, y1 - y0));
        // Tested before dragging, because the second press also makes the item active and might
        // otherwise start a drag.
        if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow);
            request_action(world, WindowChromeAction{WindowChromeAction::SetMaximized{!snap->maximized}});
        } else if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
            if (snap->maximized) ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow);
            request_action(world, WindowChromeAction{WindowChromeAction::StartDrag{}});
            // Lets go of the label once the drag is requested; otherwise it would stay active and
            // ask again on each frame the mouse is held.
            ImGui::ClearActiveID();
        }
    }

    const ImU32 text = style::packed(style.active_text_color);
    const float title_width = text_width(snap->title);
    const float separator_width = text_width(kSeparator);
    const float document_width = document ? text_width(*document) : 0.0f;
    const float ellipsis_width = text_width(kEllipsis);
    const TitleTextLayout placed =
        title_text_layout(left, right, title_width, document ? std::optional(separator_width) : std::nullopt,
                          document_width, ellipsis_width);
    const float y = (y0 + y1) / 2 - ImGui::GetTextLineHeight() / 2;
    const float start = placed.x + title_width + separator_width;
    // A run that is too wide starts at `left` and overflows to the right, so it is cut at the
    // label's span, clear of the buttons.
    painter->PushClipRect(ImVec2(left, y0), ImVec2(right, y1), true);
    painter->AddText(ImVec2(placed.x, y), text, snap->title.data(), snap->title.data() + snap->title.size());
    if (document) painter->AddText(ImVec2(placed.x + title_width, y), text, kSeparator);
    // `document` is read here and below without a test: the layout sets these flags only when it
    // was given a separator width, which happens only with a document.
    if (placed.document) painter->AddText(ImVec2(start, y), text, document->data(), document->data() + document->size());
    if (placed.ellipsis) painter->AddText(ImVec2(start, y), text, kEllipsis);
    if (placed.tail) {
        // The end of the path (its file name) stays visible.
        painter->PushClipRect(ImVec2(start + ellipsis_width, y0), ImVec2(right, y1), true);
        // Draws the whole document right-aligned and lets the clip hide its beginning. With right
        // 300, width 240, start 120 and an ellipsis of 20, the text begins at x = 60 but shows
        // only from 140.
        painter->AddText(ImVec2(right - document_width, y), text, document->data(), document->data() + document->size());
        painter->PopClipRect();
    }
    painter->PopClipRect();
    // Tests the rectangle, not the label item, which isn't created when the window isn't windowed.
    // The flag keeps the tooltip while an item is held.
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
        ImGui::IsMouseHoveringRect(ImVec2(left, y0), ImVec2(right, y1))) {
        // Passed through "%s" so that a percent sign in a title or path isn't taken as a format.
        ImGui::SetTooltip("%s", title_hover_text(snap->title, document).c_str());
    }
    if (buttons) draw_window_buttons(ImVec2(x0, y0), ImVec2(x1, y1), world, *snap, style);
    ImGui::PopID();

    // Half a width above the edge keeps the full stroke inside the bar: a bottom of 30 and a width
    // of 2 centre it on 29, covering 28..30.
    const float line = max.y - 0.5f * style.separator_width;
    painter->AddLine(ImVec2(min.x, line), ImVec2(max.x, line), style::packed(style.window_fill), style.separator_width);
}

}  // namespace tarquen_editor

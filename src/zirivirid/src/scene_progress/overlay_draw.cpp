/*
 * Paints the scene-switch progress card straight onto ImGui's foreground draw list, above the
 * windows of the GUI. The parts of the card are world components found by marker type, and
 * positions come from progress_card_layout for the current display size. Painting runs back to
 * front: shadow, card, track, fill, percentage, title, message. The world is only read here, so
 * what the card says and whether it shows must be settled before this runs.
 */
#include <zirivirid/scene_progress/overlay.hpp>

#include <zirivirid/widget/ui.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/render/camera.hpp>

#include <imgui.h>

#include <cfloat>
#include <algorithm>
#include <cmath>

namespace zirivirid::scene_progress {

namespace rp = render_platform::app;

namespace {

constexpr Srgba kCardColor{0.03f, 0.05f, 0.06f, 0.88f};
constexpr Srgba kTrackColor{0.17f, 0.21f, 0.24f, 0.95f};
constexpr Srgba kMessageColor{0.72f, 0.76f, 0.79f, 1.0f};
constexpr float kCardRounding = 6.0f;
constexpr float kTitleGap = 6.0f;
/// The drop shadow: offset downwards, its blur made of rings that together
/// reach the shadow's alpha under the card.
constexpr float kShadowOffset = 8.0f;
constexpr float kShadowBlur = 18.0f;
constexpr float kShadowAlpha = 0.35f;
constexpr int kShadowRings = 9;

ImU32 color(const Srgba& srgb, float alpha_scale = 1.0f) {
    // The GUI's colours are sRGB, as the card's are.
    return ImGui::ColorConvertFloat4ToU32(ImVec4(srgb[0], srgb[1], srgb[2], srgb[3] * alpha_scale));
}

ImVec2 corner(const Eigen::Vector2f& p) { return {p.x(), p.y()}; }

// Stops at the first match and gives null when there is none, so callers test the result. The
// pointer refers to the component itself and must not be kept across changes to the world.
template <class Marker, class T>
const T* first_part(rp::World& world) {
    auto query = world.query<const T, rp::With<Marker>>();
    for (const T& part : query) return &part;
    return nullptr;
}

void draw_shadow(ImDrawList& draw, const widget::UiBox& card) {
    // Layers of alpha a stacked n times cover 1 - (1 - a)^n, solved here for a. With 0.35 over 9
    // rings each ring gets about 0.047.
    const float ring_alpha = 1.0f - std::pow(1.0f - kShadowAlpha, 1.0f / kShadowRings);
    const Eigen::Vector2f offset(0.0f, kShadowOffset);
    for (int ring = kShadowRings; ring >= 1; --ring) {
        // Ring 9 reaches 18 px beyond the card and ring 1 reaches 2 px, so the shadow darkens in
        // steps of 2 px towards the card. The rounding grows by the same amount to keep the
        // corners concentric.
        const float grow = kShadowBlur * static_cast<float>(ring) / kShadowRings;
        const Eigen::Vector2f pad(grow, grow);
        draw.AddRectFilled(corner(card.position + offset - pad), corner(card.position + card.size + offset + pad),
                           color({0.0f, 0.0f, 0.0f, ring_alpha}), kCardRounding + grow);
    }
}

void draw_text(ImDrawList& draw, const widget::UiText* text, ImVec2 at, ImU32 ink) {
    if (text != nullptr) draw.AddText(ImGui::GetFont(), text->font_size, at, ink, text->text.c_str());
}

}  // namespace

void draw_progress_overlay(rp::World& world) {
    const auto* display = first_part<SceneSwitchProgressOverlay, OverlayDisplay>(world);
    const auto* target = first_part<SceneSwitchProgressOverlay, widget::UiTargetCamera>(world);
    // Leaves before anything is painted or clipped, so each PushClipRect below meets its
    // PopClipRect.
    if (display == nullptr || !display->shown || target == nullptr || !world.has<render_platform::render::Camera>(target->camera)) return;
    const ImVec2 window = ImGui::GetIO().DisplaySize;
    const ProgressCardLayout layout = progress_card_layout({window.x, window.y});
    ImDrawList& draw = *ImGui::GetForegroundDrawList();
    draw_shadow(draw, layout.card);
    const ImVec2 card_min = corner(layout.card.position);
    const ImVec2 card_max = corner(layout.card.position + layout.card.size);
    draw.AddRectFilled(card_min, card_max, color(kCardColor), kCardRounding);
    const ImVec2 track_min = corner(layout.track.position);
    const ImVec2 track_max = corner(layout.track.position + layout.track.size);
    // The texts stay within the card's inner padding, as wide as the bar.
    draw.PushClipRect(ImVec2(track_min.x, card_min.y), ImVec2(track_max.x, card_max.y), true);
    draw.AddRectFilled(track_min, track_max, color(kTrackColor));
    if (const auto* fill = first_part<SceneSwitchProgressFill, ProgressFill>(world)) {
        // Clamped so that the bar stays inside its track: 40 percent of a 300 px track gives 120
        // px, and 130 percent gives the full 300.
        const float width = layout.track.size.x() * std::clamp(fill->width_percent, 0.0f, 100.0f) / 100.0f;
        if (width > 0.0f) {
            draw.AddRectFilled(track_min, ImVec2(track_min.x + width, track_min.y + layout.track.size.y()), color(fill->color));
        }
    }
    // The title gives way to the percentage on a narrow card.
    float title_end = card_max.x;
    if (const auto* percent = first_part<SceneSwitchProgressPercent, widget::UiText>(world)) {
        // Right-aligns the percentage by measuring it first. With the right edge at 400 and a text
        // 30 px wide, the text starts at 370 and the title must end at 364.
        const float width = ImGui::GetFont()->CalcTextSizeA(percent->font_size, FLT_MAX, 0.0f, percent->text.c_str()).x;
        title_end = layout.percent_right.x() - width - kTitleGap;
        draw_text(draw, percent, ImVec2(title_end + kTitleGap, layout.percent_right.y()), IM_COL32_WHITE);
    }
    // The max keeps the rectangle from turning inside out when the percentage leaves no room.
    // Passing true intersects it with the outer clip, so the title also respects the inner
    // padding.
    draw.PushClipRect(card_min, ImVec2(std::max(title_end, card_min.x), card_max.y), true);
    draw_text(draw, first_part<SceneSwitchProgressTitle, widget::UiText>(world), corner(layout.title), IM_COL32_WHITE);
    // Drops the title's clip alone, which gives the message the whole inner width again.
    draw.PopClipRect();
    draw_text(draw, first_part<SceneSwitchProgressMessage, widget::UiText>(world), corner(layout.message), color(kMessageColor));
    draw.PopClipRect();
}

}  // namespace zirivirid::scene_progress

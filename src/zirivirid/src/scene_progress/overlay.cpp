/*
 * Keeps a progress card for scene switches and computes where its parts are placed.
 * ensure_progress_overlay creates a root and four separate parts, each found again by its marker
 * component, and the two update functions copy SceneSwitchProgressState into them. Parts that do
 * not exist are skipped, so an update before the card has been created changes nothing. The layout
 * is computed from the view size alone.
 */
#include <zirivirid/scene_progress/overlay.hpp>

#include <zirivirid/widget/ui.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/render/camera.hpp>

#include <algorithm>
#include <optional>

namespace zirivirid::scene_progress {

namespace rp = render_platform::app;

namespace {

constexpr float kTitleSize = 14.0f;
constexpr float kMessageSize = 12.0f;

/// The first entity with `Marker`.
template <class Marker>
std::optional<rp::Entity> first(rp::World& world) {
    auto query = world.query<rp::Entity, rp::With<Marker>>();
    for (rp::Entity entity : query) return entity;
    return std::nullopt;
}

// Runs a fresh query for every removal, so no query is being iterated while its entities are
// despawned.
template <class Marker>
void despawn_all(rp::World& world) {
    while (std::optional<rp::Entity> entity = first<Marker>(world)) world.despawn(*entity);
}

template <class Marker>
void write_text(rp::World& world, std::string_view text) {
    if (const std::optional<rp::Entity> entity = first<Marker>(world)) {
        if (rp::Mut<widget::UiText> node = world.get_mut<widget::UiText>(*entity)) node->text.assign(text);
    }
}

}  // namespace

void ensure_progress_overlay(rp::World& world) {
    // The root marks the overlay as present, which makes repeated calls harmless.
    if (first<SceneSwitchProgressOverlay>(world)) return;
    // The card needs a 2D camera as its target. Without one nothing is spawned, and a later call
    // can try again.
    const std::optional<rp::Entity> camera = first<render_platform::render::Camera2d>(world);
    if (!camera) return;
    // Parts left by a despawned root would shadow the new ones.
    despawn_all<SceneSwitchProgressFill>(world);
    despawn_all<SceneSwitchProgressTitle>(world);
    despawn_all<SceneSwitchProgressPercent>(world);
    despawn_all<SceneSwitchProgressMessage>(world);
    world.spawn(SceneSwitchProgressOverlay{}, OverlayDisplay{}, widget::UiTargetCamera{*camera});
    world.spawn(SceneSwitchProgressFill{}, ProgressFill{});
    world.spawn(SceneSwitchProgressTitle{}, widget::UiText{{}, kTitleSize});
    world.spawn(SceneSwitchProgressPercent{}, widget::UiText{{}, kTitleSize});
    world.spawn(SceneSwitchProgressMessage{}, widget::UiText{{}, kMessageSize});
}

void update_progress_overlay_visibility(rp::World& world) {
    const std::optional<rp::Entity> root = first<SceneSwitchProgressOverlay>(world);
    if (!root) return;
    const bool shown = !world.resource<SceneSwitchProgressState>().finished();
    rp::Mut<OverlayDisplay> display = world.get_mut<OverlayDisplay>(*root);
    // Compared through read() first, so mutable access is taken only when the visibility really
    // changes.
    if (display && display.read().shown != shown) display->shown = shown;
}

void sync_progress_overlay_content(rp::World& world) {
    const SceneSwitchProgressState& state = world.resource<SceneSwitchProgressState>();
    if (const std::optional<rp::Entity> fill = first<SceneSwitchProgressFill>(world)) {
        if (rp::Mut<ProgressFill> part = world.get_mut<ProgressFill>(*fill)) {
            // The state gives a fraction and the part takes a percentage: 0.25 becomes 25.
            part->width_percent = 100.0f * state.fill_fraction();
            part->color = state.fill_color();
        }
    }
    write_text<SceneSwitchProgressTitle>(world, state.title());
    write_text<SceneSwitchProgressPercent>(world, state.percent_text());
    write_text<SceneSwitchProgressMessage>(world, state.message());
}

// Places the card at the lower left, with y growing downwards. Its height is 10 + 14 + 6 + 6 + 6 +
// 12 + 10 = 64, so a 1280 x 720 view puts a 360-wide card at (24, 632), the title at (34, 642), a
// 340-wide track at (34, 662) and the message at (34, 674).
ProgressCardLayout progress_card_layout(const Eigen::Vector2f& view) {
    constexpr float kMargin = 24.0f;
    constexpr float kMaxWidth = 360.0f;
    constexpr float kPadding = 10.0f;
    constexpr float kGap = 6.0f;
    constexpr float kBarHeight = 6.0f;
    constexpr float kHeight = kPadding + kTitleSize + kGap + kBarHeight + kGap + kMessageSize + kPadding;
    ProgressCardLayout out;
    // The width gives way to a margin on both sides in narrow views: a view 300 wide gets a card
    // of 252, and one under 48 gets 0 rather than a negative width.
    const Eigen::Vector2f card_size(std::clamp(view.x() - 2.0f * kMargin, 0.0f, kMaxWidth), kHeight);
    out.card = {{kMargin, view.y() - kMargin - kHeight}, card_size};
    const Eigen::Vector2f inner = out.card.position + Eigen::Vector2f(kPadding, kPadding);
    out.title = inner;
    out.percent_right = {out.card.position.x() + card_size.x() - kPadding, inner.y()};
    // The padding can exceed a very narrow card, so the track's width is also kept from going
    // below 0.
    out.track = {{inner.x(), inner.y() + kTitleSize + kGap}, {std::max(card_size.x() - 2.0f * kPadding, 0.0f), kBarHeight}};
    out.message = {inner.x(), out.track.position.y() + kBarHeight + kGap};
    return out;
}

}  // namespace zirivirid::scene_progress

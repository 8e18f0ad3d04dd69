#pragma once

// The scene-switch card: its entities, built once on the first 2D camera and
// reused by every later progress, and the systems that keep them in step
// with `SceneSwitchProgressState`. The window shell draws them over the GUI.

#include <zirivirid/scene_progress/scene_progress.hpp>
#include <zirivirid/widget/ui_layout.hpp>

#include <render_platform/app/world.hpp>

#include <Eigen/Core>

namespace zirivirid::scene_progress {

/// The card's full-window root.
struct SceneSwitchProgressOverlay {};
/// The filled part of the bar.
struct SceneSwitchProgressFill {};
struct SceneSwitchProgressTitle {};
struct SceneSwitchProgressPercent {};
struct SceneSwitchProgressMessage {};

/// Whether the card is laid out at all (false: display none), on the root.
struct OverlayDisplay {
    bool shown = true;
};

/// The fill's width in percent of the track, and its colour.
struct ProgressFill {
    float width_percent = 0.0f;
    Srgba color = kFillColor;
};

/// Builds the card on the first 2D camera when there is none.
void ensure_progress_overlay(render_platform::app::World& world);
/// Hides the card once the completed state has been shown long enough.
void update_progress_overlay_visibility(render_platform::app::World& world);
/// Rewrites the fill and the three texts from the state.
void sync_progress_overlay_content(render_platform::app::World& world);

/// Where the card's parts land in a window of `view` pixels: the card at the
/// bottom left inside a 24 px margin on the left, right and bottom.
struct ProgressCardLayout {
    widget::UiBox card;
    widget::UiBox track;
    Eigen::Vector2f title = Eigen::Vector2f::Zero();
    /// The percentage's right end.
    Eigen::Vector2f percent_right = Eigen::Vector2f::Zero();
    Eigen::Vector2f message = Eigen::Vector2f::Zero();
};
ProgressCardLayout progress_card_layout(const Eigen::Vector2f& view);

/// Draws the shown card on the GUI's foreground (windowed only).
void draw_progress_overlay(render_platform::app::World& world);

}  // namespace zirivirid::scene_progress

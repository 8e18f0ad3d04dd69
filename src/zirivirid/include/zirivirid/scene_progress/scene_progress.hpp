#pragma once

// The progress of a scene switch, for the card shown while a scene opens:
// the steps of a load or spawn move its stage, and the bar eases towards
// the stage's target each frame. The state exists only while there is
// progress to show; without a 2D camera it runs the same and no card is built.

#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/event.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/app/observer.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/app/time.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zirivirid::scene_progress {

/// Where the bar heads at each stage (0 to 6: the load steps; 7: spawned).
inline constexpr std::array<float, 8> kStageTargets{0.045f, 0.18f, 0.225f, 0.495f, 0.54f, 0.9f, 0.9f, 1.0f};
inline constexpr std::uint8_t kCompleteStage = 7;
/// How long a completed card stays, in seconds.
inline constexpr float kHideAfterSeconds = 0.45f;

/// sRGB components.
using Srgba = std::array<float, 4>;
inline constexpr Srgba kFillColor{0.22f, 0.64f, 0.86f, 1.0f};
inline constexpr Srgba kFailedFillColor{0.88f, 0.28f, 0.24f, 1.0f};

struct SceneSwitchProgressState {
    /// Once set, later stages no longer move the state.
    std::optional<std::string> error;
    float display_progress = 0.0f;
    float finish_timer = 0.0f;
    bool finish_timer_started = false;
    std::uint8_t stage = 0;

    static SceneSwitchProgressState at_stage(std::uint8_t stage) {
        SceneSwitchProgressState state;
        state.stage = stage;
        return state;
    }

    bool complete() const noexcept { return !error && stage == kCompleteStage; }
    /// Complete and shown for `kHideAfterSeconds`.
    bool finished() const noexcept { return complete() && finish_timer >= kHideAfterSeconds; }
    /// One frame `dt` seconds long.
    void tick(float dt);
    /// Moves to the step's stage unless failed, complete, or the step lies
    /// below the current one.
    void advance(std::uint8_t to);
    /// Keeps the first failure of a load.
    void fail(std::string message);

    /// The shown fraction, within 0..1.
    float fill_fraction() const noexcept;
    const Srgba& fill_color() const noexcept { return error ? kFailedFillColor : kFillColor; }
    std::string_view title() const noexcept;
    std::string percent_text() const;
    std::string_view message() const noexcept;
};

/// Spawns a compiled model with the card shown from "Preparing scene".
struct SpawnSceneFromModelWithProgress {
    command::SpawnSceneFromModel spawn;

    void apply(render_platform::app::World& world);
};

void update_progress_on_scene_load_event(render_platform::app::Trigger<event::SceneLoadEvent> step,
                                         render_platform::app::Commands commands,
                                         std::optional<render_platform::app::ResMut<SceneSwitchProgressState>> state);
void complete_progress_on_scene_spawned(render_platform::app::Trigger<event::SceneSpawnedEvent> spawned,
                                        std::optional<render_platform::app::ResMut<SceneSwitchProgressState>> state);
void tick_progress_display(render_platform::app::ResMut<SceneSwitchProgressState> state, render_platform::app::Res<render_platform::app::Time> time);
void remove_finished_progress_state(render_platform::app::Res<SceneSwitchProgressState> state, render_platform::app::Commands commands);

/// The two observers, the per-frame systems of the progress state and its
/// card (`overlay.hpp`), and, where a GUI runs, the card's drawing.
class SceneSwitchProgressPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::scene_progress

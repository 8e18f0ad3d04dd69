/*
 * Follows a scene load from its events to the numbers and texts on the progress card. Observers
 * create the SceneSwitchProgressState resource and move it from stage to stage, while a chain of
 * Update systems eases the displayed value, refreshes the overlay and finally removes the finished
 * state. That chain runs only while the resource exists, so inserting it starts the display and
 * removing it ends the updates. Drawing is a separate PostUpdate step that depends on the GUI
 * instead.
 */
#include <zirivirid/scene_progress/scene_progress.hpp>

#include <zirivirid/scene_progress/overlay.hpp>

#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/schedule.hpp>
#include <render_platform/window/gui_plugin.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace zirivirid::scene_progress {

namespace rp = render_platform::app;
using Step = event::SceneLoadEvent::Step;

namespace {

// Indexed by stage. The stage is cast straight from the event's Step, so the order here must
// follow the values of that enum.
constexpr std::string_view kStageMessages[] = {
    "Loading scene descriptor", "Scene descriptor loaded", "Loading scene assets",     "Scene assets loaded",
    "Compiling scene model",    "Scene model compiled",    "Preparing scene entities", "Scene ready",
};

/// Eases at 3.5 per second of the remaining distance, never slower than
/// 0.28 per second.
constexpr float kEaseRate = 3.5f;
constexpr float kMinDistance = 0.08f;

// Takes the resource as an optional because the condition is also evaluated while there is no
// state.
bool state_exists(std::optional<rp::Res<SceneSwitchProgressState>> state) { return state.has_value(); }
bool gui_exists(std::optional<rp::Res<render_platform::window::Gui>> gui) { return gui.has_value(); }

}  // namespace

// The bar moves only forwards: a target at or below the displayed value leaves it alone. Once
// complete() holds, the display jumps to 1 and the finish timer runs instead.
void SceneSwitchProgressState::tick(float dt) {
    if (complete()) {
        display_progress = 1.0f;
        if (finish_timer_started) {
            finish_timer += dt;
        } else {
            // The first complete tick starts the timer at zero and leaves out its own dt, which
            // covers time before completion was noticed.
            finish_timer = 0.0f;
            finish_timer_started = true;
        }
        return;
    }
    const float target = kStageTargets[stage];
    if (target > display_progress) {
        // With 0.5 shown, a target of 0.6 and dt 0.1, the step is 0.1 * 3.5 * 0.1 = 0.035. With
        // just 0.02 left, the minimum distance gives a step of 0.028, and the min stops it at the
        // target.
        display_progress = std::min(target, display_progress + std::max(target - display_progress, kMinDistance) * kEaseRate * dt);
    }
}

// Late events cannot move the progress back, and nothing moves it after an error or completion.
// The comparison is on stage targets, not stage numbers, so a stage with an equal target is
// accepted. The argument must be a valid index into kStageTargets.
void SceneSwitchProgressState::advance(std::uint8_t to) {
    if (error || stage == kCompleteStage || kStageTargets[stage] > kStageTargets[to]) return;
    stage = to;
}

// The first error wins: later ones are dropped, as is a failure reported after completion.
void SceneSwitchProgressState::fail(std::string text) {
    if (error || stage == kCompleteStage) return;
    error = std::move(text);
}

float SceneSwitchProgressState::fill_fraction() const noexcept { return std::clamp(display_progress, 0.0f, 1.0f); }

std::string_view SceneSwitchProgressState::title() const noexcept {
    if (error) return "Scene loading failed";
    return stage >= 6 ? "Preparing scene" : "Loading resources";
}

std::string SceneSwitchProgressState::percent_text() const { return fmt::format("{:.0f}%", 100.0f * fill_fraction()); }

// For an error the view points into the stored text, so it must not outlive this state.
std::string_view SceneSwitchProgressState::message() const noexcept { return error ? std::string_view(*error) : kStageMessages[stage]; }

// Starts at stage 6, since a ready model has no files left to load. The state goes in before the
// spawn because a SceneSpawnedEvent that finds no state completes nothing.
void SpawnSceneFromModelWithProgress::apply(rp::World& world) {
    world.insert_resource(SceneSwitchProgressState::at_stage(6));
    spawn.apply(world);
}

void update_progress_on_scene_load_event(rp::Trigger<event::SceneLoadEvent> step, rp::Commands commands,
                                         std::optional<rp::ResMut<SceneSwitchProgressState>> state) {
    const event::SceneLoadEvent& e = step.event();
    // A new load replaces whatever state is there, even a failed one, which advance() alone could
    // not leave.
    if (e.step == Step::LoadingDescriptor) {
        commands.insert_resource(SceneSwitchProgressState::at_stage(0));
        return;
    }
    // Without a state no load is being tracked, and the remaining steps are ignored.
    if (!state) return;
    if (e.step == Step::Failed) {
        (*state)->fail(e.message);
    } else {
        (*state)->advance(static_cast<std::uint8_t>(e.step));
    }
}

void complete_progress_on_scene_spawned(rp::Trigger<event::SceneSpawnedEvent>, std::optional<rp::ResMut<SceneSwitchProgressState>> state) {
    if (state) (*state)->advance(kCompleteStage);
}

void tick_progress_display(rp::ResMut<SceneSwitchProgressState> state, rp::Res<rp::Time> time) { state->tick(time->delta_secs()); }

void remove_finished_progress_state(rp::Res<SceneSwitchProgressState> state, rp::Commands commands) {
    if (state->finished()) commands.remove_resource<SceneSwitchProgressState>();
}

void SceneSwitchProgressPlugin::build(rp::App& app) {
    app.add_observer(rp::observer("zirivirid::scene_progress::update_progress_on_scene_load_event", update_progress_on_scene_load_event));
    app.add_observer(rp::observer("zirivirid::scene_progress::complete_progress_on_scene_spawned", complete_progress_on_scene_spawned));
    // The order matters: ticking comes first so the overlay shows this frame's value, and removal
    // comes last because the systems before it still use the state.
    app.add_systems(rp::Update{},
                    rp::chain(rp::system("zirivirid::scene_progress::tick_progress_display", tick_progress_display),
                              rp::system("zirivirid::scene_progress::ensure_progress_overlay", ensure_progress_overlay),
                              rp::system("zirivirid::scene_progress::update_progress_overlay_visibility",
                                         update_progress_overlay_visibility),
                              rp::system("zirivirid::scene_progress::sync_progress_overlay_content", sync_progress_overlay_content),
                              rp::system("zirivirid::scene_progress::remove_finished_progress_state", remove_finished_progress_state))
                        .run_if(state_exists));
    // The card is drawn wherever a GUI frame runs; it stays hidden between loads.
    app.add_systems(rp::PostUpdate{},
                    rp::system("zirivirid::scene_progress::draw_progress_overlay", draw_progress_overlay).run_if(gui_exists));
}

}  // namespace zirivirid::scene_progress

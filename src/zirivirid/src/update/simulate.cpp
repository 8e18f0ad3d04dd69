/*
 * Drives the simulation from the app's frame loop and from editor events. The plugin adds two
 * schedules after `Update`; the first ticks the simulation, applies joint edits and copies the
 * result to the visuals, in that order. Observers handle pausing, single steps and the return to
 * editing outside that chain. They all work on the same `Sim` resource. Exceptions from ticking or
 * single stepping are logged and sent on as a `PanicEvent`.
 */
#include <zirivirid/update/schedules.hpp>
#include <zirivirid/update/simulate.hpp>
#include <zirivirid/update/sync_visuals.hpp>

#include <render_platform/app/main_schedule.hpp>
#include <render_toolkit/visual/visual_config.hpp>
#include <vorrik_log/log.hpp>

#include <exception>
#include <string>

namespace zirivirid::update {

namespace {

/// Runs `body`; a simulation panic is logged by `log` and becomes a
/// `PanicEvent`, so the frame goes on.
template <class F, class L>
void guarded(rp::Commands& commands, F&& body, L&& log) {
    // Catches only what derives from `std::exception`. Changes the body made before throwing are
    // not rolled back.
    try {
        body();
    } catch (const std::exception& panic) {
        log(panic);
        commands.trigger(event::PanicEvent{panic.what()});
    }
}

}  // namespace

void on_scene_update(rp::ResMut<Sim> sim, std::optional<rp::Res<tarquen_editor::Editor>> editor, rp::Res<rp::Time> time,
                     rp::Commands commands) {
    // Without an editor the simulation ticks on each run; with one, it must be out of the Editor
    // state and not paused.
    if (editor && ((*editor)->play_state == tarquen_editor::PlayState::Editor || (*editor)->paused)) return;
    guarded(commands, [&] { sim->tick(time->delta()); },
            [](const std::exception& panic) { vorrik_log::error(kLogTarget, "panic on scene update: {}", panic.what()); });
}

void sys_handle_joint_changes(rp::EventReader<event::JointValuesChanged> changes, rp::ResMut<Sim> sim) {
    if (changes.is_empty()) return;
    // Consumes all pending events at once, so ten joint edits in a frame cost one kinematics pass.
    changes.clear();
    sim->forward_kinematics();
}

void process_pause_state(rp::Trigger<tarquen_editor::event::PauseStateChanged> changed, rp::ResMut<Sim> sim) {
    // The flag is copied into the instances that exist now; one added later does not get it from
    // this event.
    for (rararerud::rararerud::SceneInstance& world : sim->instances.items) world.paused = changed.event().paused;
}

void single_step(rp::Trigger<tarquen_editor::event::StepNextFrame>, rp::ResMut<Sim> sim, rp::Commands commands) {
    guarded(
        commands,
        [&] {
            // Kinematics follow the step so that the link poses are derived from the new state. If
            // the step throws, they are skipped.
            sim->step();
            sim->forward_kinematics();
        },
        [](const std::exception& panic) {
            vorrik_log::error(kLogTarget, "panic on single step: {:?}", std::string_view(panic.what()));
        });
}

void play_state_changed(rp::Trigger<tarquen_editor::event::PlayStateChanged> changed, rp::ResMut<Sim> sim) {
    // Only entering the Editor state resets the data; other changes of play state leave it alone.
    if (changed.event().state == tarquen_editor::PlayState::Editor) sim->reset_data();
}

void MultibodySimulatePlugin::build(rp::App& app) {
    rp::Mut<rp::MainScheduleOrder> order = app.world().resource_mut<rp::MainScheduleOrder>();
    order->insert_after(rp::Update{}, MultibodyUpdate{});
    // Anchored on the schedule inserted just above, so these two calls cannot be swapped. The
    // result is Update, MultibodyUpdate, PostMultibodyUpdate.
    order->insert_after(MultibodyUpdate{}, PostMultibodyUpdate{});
    app.init_schedule(MultibodyUpdate{}).init_schedule(PostMultibodyUpdate{});
    // Chained so that the visuals are copied last and show this frame's tick and joint edits
    // rather than those of the frame before.
    app.add_systems(MultibodyUpdate{}, rp::chain(rp::system("zirivirid::update::on_scene_update", on_scene_update),
                                                 rp::system("zirivirid::update::sys_handle_joint_changes",
                                                            sys_handle_joint_changes),
                                                 rp::system("zirivirid::update::sys_sync_visuals", sys_sync_visuals)));
    app.add_event<event::JointValuesChanged>();
    app.init_resource<render_toolkit::visual::VisualConfig>();
    app.add_observer(rp::observer("zirivirid::update::process_pause_state", process_pause_state));
    app.add_observer(rp::observer("zirivirid::update::single_step", single_step));
    app.add_observer(rp::observer("zirivirid::update::play_state_changed", play_state_changed));
}

}  // namespace zirivirid::update

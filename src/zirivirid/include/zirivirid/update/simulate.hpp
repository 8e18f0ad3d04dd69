#pragma once

// Play control and the per-frame advance of the simulation resource.

#include <zirivirid/event.hpp>

#include <rararerud/rararerud.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/time.hpp>
#include <tarquen_editor/editor.hpp>

#include <optional>
#include <string_view>

namespace zirivirid::update {

inline constexpr std::string_view kLogTarget = "zirivirid::update";

namespace rp = render_platform::app;
using Sim = rararerud::rararerud::RarareRud;

/// The schedules, the systems of `MultibodyUpdate`, the joint-change message,
/// the default visual configuration and the play-control observers.
class MultibodySimulatePlugin final : public rp::Plugin {
public:
    void build(rp::App& app) override;
};

/// Advances every world by the frame's delta, unless the editor is in its
/// `Editor` play state or paused (headless runs always play). A simulation panic becomes
/// `PanicEvent` and the frame goes on.
void on_scene_update(rp::ResMut<Sim> sim, std::optional<rp::Res<tarquen_editor::Editor>> editor, rp::Res<rp::Time> time,
                     rp::Commands commands);

/// One forward-kinematics pass however many joint edits arrived.
void sys_handle_joint_changes(rp::EventReader<event::JointValuesChanged> changes, rp::ResMut<Sim> sim);

void process_pause_state(rp::Trigger<tarquen_editor::event::PauseStateChanged> changed, rp::ResMut<Sim> sim);
/// Exactly one step of every world, pause flags and accumulators ignored.
void single_step(rp::Trigger<tarquen_editor::event::StepNextFrame> step, rp::ResMut<Sim> sim, rp::Commands commands);
/// Stopping resets every world; playing changes nothing.
void play_state_changed(rp::Trigger<tarquen_editor::event::PlayStateChanged> changed, rp::ResMut<Sim> sim);

}  // namespace zirivirid::update

/*
 * Advances, poses or overwrites one world's state against a model that is only read. A step
 * records the DOF speeds, runs the step pipeline on scratch memory, and counts the frame only if
 * that succeeds; if it fails, the recorded speeds help to explain the error. Frame data and speed
 * history live in the state's components and are created on first use. Setting a keyframe does not
 * run forward kinematics, so a caller that needs the derived poses runs it afterwards.
 */
#include "rararerud/simulator.hpp"

#include "rararerud/plugins/frame.hpp"

#include "speed_history.hpp"

#include <rararerud_actuator/ext.hpp>
#include <rararerud_actuator/low/data.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/data/pipeline_data.hpp>
#include <rararerud_core/data/set_dof_pos.hpp>
#include <rararerud_core/index_error.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/solver/common.hpp>
#include <rararerud_core/step/step_world.hpp>
#include <rararerud_hl/model/dof_owner.hpp>
#include <rararerud_hl/pipeline.hpp>
#include <tarquen_profiler/custom_metrics.hpp>
#include <vorrik_utils/mem/object.hpp>

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace rararerud::simulator {

namespace {

using plugins::frame::FrameData;
using rararerud_core::data::InstanceState;
using rararerud_core::model::Model;
using rararerud_core::data::kinematics::DofKinematics;

FrameData& frame_data(InstanceState& state) {
    // Looks before inserting, because an insert on every call would replace or duplicate the
    // running frame count.
    if (FrameData* found = state.components.find_mut<FrameData>()) return *found;
    state.components.insert(FrameData{});
    return state.components.get_mut<FrameData>();
}

SpeedHistory& speed_history(InstanceState& state) {
    if (SpeedHistory* found = state.components.find_mut<SpeedHistory>()) return *found;
    state.components.insert(SpeedHistory{});
    return state.components.get_mut<SpeedHistory>();
}

// A motion that blew up points at the drives and forces, not at the masses.
std::string blow_up_text(const Model& model, std::size_t dof, const SpeedHistory::Growth& grown) {
    // The text ends in "; " because the original failure message is appended to it. For its rule
    // of thumb, kp = 100 on I = 0.01 needs dt below 2 * sqrt(0.0001) = 0.02 s.
    return fmt::format("DOF {} ({}) sped up from {:.3g} to {:.3g} in {} steps: gains or forces too stiff for the time "
                       "step are the likely cause (a drive of stiffness kp on an inertia I needs dt < 2 * sqrt(I / kp)); ",
                       dof, rararerud_hl::model::dof_owner(model, dof), grown.from, grown.to, grown.steps);
}

void check_fits(std::string_view list, std::size_t given, std::size_t room) {
    // Only too many values are refused; a shorter list passes.
    if (given > room) {
        throw rararerud_core::IndexError(
            fmt::format("keyframe {} holds {} values, the world has {}", list, given, room));
    }
}

}  // namespace

void step(const Model& model, InstanceState& state) {
    // The scratch comes from the memory pool and lasts for this one step. A caller that makes many
    // steps can hold its own and use step_with.
    auto scratch = rararerud_core::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
    const tarquen_profiler::custom_metrics::enable::ScopeCost cost("sim_step");
    step_with(model, state, *scratch);
}

void step_with(const Model& model, InstanceState& state, rararerud_core::data::PipelineData& scratch) {
    FrameData& frame = frame_data(state);
    SpeedHistory& speeds = speed_history(state);
    // Must run before the pipeline, which overwrites the velocities. The frame count serves as the
    // number of the step about to be made.
    speeds.before_step(state.components.get<DofKinematics>().vel, frame.frame_count);
    frame.frame_start = std::chrono::steady_clock::now();
    const auto& pipelines = model.components().get<rararerud_hl::pipeline::Pipelines>();
    // All or nothing: a failed or non-finite step leaves the world as it was.
    try {
        rararerud_core::step::step_all_or_nothing(pipelines.step, model, state, scratch);
    } catch (const rararerud_core::solver::FactorisationError& failure) {
        // Without a row there is no joint to name. This rethrow leaves the function at once; the
        // handler below is not tried for it.
        if (!failure.row()) throw;
        // The failing row of the mass matrix is a DOF: name its joint.
        const std::size_t dof = *failure.row();
        const std::vector<float>& velocities = state.components.get<DofKinematics>().vel;
        // The state is as it was before the step, so these are the speeds the failed step started
        // from. The size test guards the index, and without a growth the message carries only the
        // failure and its joint.
        const auto grown = dof < velocities.size() ? speeds.blown_up(dof, velocities[dof], frame.frame_count) : std::nullopt;
        throw vorrik_utils::Error(fmt::format("{}{} at DOF {}, {}", grown ? blow_up_text(model, dof, *grown) : "",
                                              failure.what(), dof, rararerud_hl::model::dof_owner(model, dof)));
    } catch (const vorrik_utils::Error& failure) {
        // No DOF is known here, so all are searched for the one that grew most. If none blew up,
        // the original exception goes on unchanged.
        const auto worst = speeds.worst_blow_up(state.components.get<DofKinematics>().vel, frame.frame_count);
        if (!worst) throw;
        throw vorrik_utils::Error(blow_up_text(model, worst->first, worst->second) + failure.what());
    }
    // Reached only on success, so a retry after a failure has the same step number.
    ++frame.frame_count;
    // Taking the start time out leaves it empty between steps, so one start is not measured twice.
    if (const auto start = std::exchange(frame.frame_start, std::nullopt)) {
        const std::chrono::duration<float> elapsed = std::chrono::steady_clock::now() - *start;
        frame.update_frame_cost(elapsed.count());
    }
}

void forward_kinematic(const Model& model, InstanceState& state) {
    auto scratch = rararerud_core::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
    rararerud_core::graph::StepContext context{model, state, *scratch};
    model.components().get<rararerud_hl::pipeline::Pipelines>().forward_kinematic.run(context);
}

void check_keyframe(const tarquen_scene_descriptor::keyframe::Keyframe& keyframe) {
    for (std::size_t i = 0; i < keyframe.dof_pos.size(); ++i) {
        // Stops at the first bad position and names its index.
        if (!std::isfinite(keyframe.dof_pos[i])) {
            throw rararerud_core::data::InvalidDofPos(fmt::format("keyframe dof_pos[{}] is not finite", i));
        }
    }
}

void set_keyframe(const Model& model, InstanceState& state, const tarquen_scene_descriptor::keyframe::Keyframe& keyframe) {
    auto& dofs = state.components.get_mut<DofKinematics>();
    // Everything is checked first, so a refused keyframe changes nothing.
    check_fits("dof_pos", keyframe.dof_pos.size(), dofs.pos.size());
    check_fits("dof_vel", keyframe.dof_vel.size(), dofs.vel.size());
    const auto* actuators = state.components.find<rararerud_actuator::low::data::ActuatorData>();
    // A world without actuators has room for 0 controls, so only an empty list fits it.
    check_fits("ctrl", keyframe.ctrl.size(), actuators ? actuators->ctrls.size() : 0);
    check_keyframe(keyframe);
    // Looked up ahead of the first write. The 0 is a filler that is not used when the keyframe has
    // no time.
    const float timestep = keyframe.time ? model.components().get<rararerud_core::model::options::Options>().timestep : 0.0f;
    if (!keyframe.dof_pos.empty()) dofs.set_pos(0, keyframe.dof_pos);
    // Copying an empty list changes nothing, and a short one sets only the leading DOFs.
    std::ranges::copy(keyframe.dof_vel, dofs.vel.begin());
    if (!keyframe.ctrl.empty()) rararerud_actuator::ext::set_actuator_ctrls(state, keyframe.ctrl, 0);
    if (keyframe.time) frame_data(state).frame_count = frame_count_at(*keyframe.time, timestep);
}

// Whole steps in `time`, rounded down: 0.6 s at 0.25 s per step gives 2.
std::uint32_t frame_count_at(float time, float timestep) noexcept {
    const float count = time / timestep;
    // Written as a negation so that NaN, as from 0 / 0, also ends up as 0.
    if (!(count > 0.0f)) return 0;
    // The bound is 2^32. Converting a float that large to 32 bits is undefined, so it is capped; a
    // positive time over a zero timestep is infinite and lands here too.
    if (count >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(count);
}

}  // namespace rararerud::simulator

#pragma once

// The step driver of one world: every caller that advances a world goes
// through here. Scratch is taken from the calling thread's pool, so worlds
// may be stepped on many threads at once.

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/data/pipeline_data.hpp>
#include <rararerud_core/model/model.hpp>
#include <tarquen_scene_descriptor/keyframe.hpp>

#include <cstdint>

namespace rararerud::simulator {

/// Runs the model's step graph once on `state` and counts the step in its
/// `FrameData` (made on the first step). All or nothing: a stage's error, or
/// a non-finite DOF value after the step ("non-finite dof_pos[3] after
/// step"), is thrown with the world's state as it was and the step uncounted.
void step(const rararerud_core::model::Model& model, rararerud_core::data::InstanceState& state);

/// `step` with scratch the caller took for many steps, outside the
/// profiler's per-step scope.
void step_with(const rararerud_core::model::Model& model, rararerud_core::data::InstanceState& state,
               rararerud_core::data::PipelineData& scratch);

/// Runs only the forward-kinematics graph.
void forward_kinematic(const rararerud_core::model::Model& model, rararerud_core::data::InstanceState& state);

/// Writes the keyframe's non-empty lists into the leading DOF positions,
/// velocities and controls and, with a time, sets the step count to
/// `frame_count_at`. A list longer than the world's vector is refused
/// (`IndexError`), and positions as `check_keyframe` refuses them, before
/// anything is written.
/// `set_dof_pos`'s finite check for the keyframe's positions (which may
/// cover only the leading coordinates): `InvalidDofPos` "keyframe
/// dof_pos[{i}] is not finite".
void check_keyframe(const tarquen_scene_descriptor::keyframe::Keyframe& keyframe);

void set_keyframe(const rararerud_core::model::Model& model, rararerud_core::data::InstanceState& state,
                  const tarquen_scene_descriptor::keyframe::Keyframe& keyframe);

/// time / timestep in 32-bit floats, cut to an unsigned 32-bit count with
/// saturation (negative or NaN gives 0).
std::uint32_t frame_count_at(float time, float timestep) noexcept;

}  // namespace rararerud::simulator

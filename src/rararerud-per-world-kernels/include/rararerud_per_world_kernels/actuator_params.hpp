#pragma once

// One world's control of an actuator and the force-law parameters of its
// low-level actuators: the world's own copy when it has one, else the model's.

#include <rararerud_actuator/apparent.hpp>
#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/model/model.hpp>

#include <cstddef>
#include <cstdint>

namespace rararerud_py::kernels {

/// "ActuatorData not found" for a world without controls.
float read_ctrl(const rararerud_core::data::InstanceState& world, std::size_t actuator);
void write_ctrl(rararerud_core::data::InstanceState& world, std::size_t actuator, float value);

enum class ActuatorParam : std::uint8_t { Gain, Stiffness, Damping, Bias, Kd, Dampratio };

/// The parameter of the actuator's first low-level actuator; NaN for an
/// actuator without any. `Kd` and `Dampratio` are asked only of that damping
/// type: callers answer None first, once per call.
float read_actuator_param(const rararerud_core::model::Model& model,
                          const rararerud_actuator::apparent::ApparentActuator& actuator, ActuatorParam param,
                          const rararerud_core::data::InstanceState& world);

/// Fields an override writes, as bits.
enum ParamField : std::uint8_t { kGain = 1, kStiffness = 2, kDamping = 4, kBias = 8 };

/// Gives the world its own parameter copy if it has none and sets `fields`
/// of every low-level actuator of the actuator to `value`.
void write_actuator_params(const rararerud_core::model::Model& model,
                           const rararerud_actuator::apparent::ApparentActuator& actuator, std::uint8_t fields,
                           float value, rararerud_core::data::InstanceState& world);

/// The damping type of the actuator's first low-level actuator; `Kv` for an
/// actuator without low-level actuators.
tarquen_scene_descriptor::actuator::DampingType damping_type(
    const rararerud_core::model::Model& model, const rararerud_actuator::apparent::ApparentActuator& actuator);

/// Whether the damping type of the actuator's first low-level actuator is a ratio.
bool damps_by_ratio(const rararerud_core::model::Model& model,
                    const rararerud_actuator::apparent::ApparentActuator& actuator);

}  // namespace rararerud_py::kernels

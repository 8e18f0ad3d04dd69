#pragma once

// The per-world state of the actuators.

#include "rararerud_actuator/low/activation.hpp"
#include "rararerud_actuator/low/model.hpp"

#include <rararerud_core/pipeline/constraints/constraints.hpp>

#include <cstddef>
#include <span>
#include <vector>

namespace rararerud_actuator::low::data {

struct ActuatorData {
    /// One per apparent actuator, written by the user and by keyframes.
    std::vector<float> ctrls;
    std::vector<activation::ActivationState> activations;
    /// The joint target's implicit rows' solved forces of the last step.
    std::vector<float> implicit_forces;

    /// Zero controls and activations; a filter with a time constant that is
    /// not positive stops with its value named.
    static ActuatorData make(const model::LowActuatorModel& model);

    /// ctrls[index] = value; an index out of range stops.
    void set_ctrl(std::size_t index, float value);
};

/// The input u of a low-level actuator: its activation when it has
/// dynamics, else its control clamped to `ctrlrange`.
float actuator_input(const model::LowActuatorInfo& info, const model::LowActuatorMutableParams& params,
                     const ActuatorData& data);

/// Copies the solved impulses of a plug-in's rows, in push order, into
/// `impulses`; a row count other than its length stops the step.
void store_row_impulses(const rararerud_core::pipeline::constraints::ConstraintSolvedContext& ctx,
                        std::span<float> impulses);

}  // namespace rararerud_actuator::low::data

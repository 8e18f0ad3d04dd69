#pragma once

// Activation dynamics and the two stages that advance them.

#include "rararerud_actuator/low/model.hpp"

#include <rararerud_core/graph/step_context.hpp>

#include <array>
#include <optional>

namespace rararerud_actuator::low::activation {

using model::DynType;
using model::Range;

struct ActivationInput {
    std::optional<Range> actrange;
    float dt = 0.0f;
    float ctrl = 0.0f;
    std::array<float, 10> dynprm{};
};

struct ActivationState {
    DynType dyntype = DynType::None_;
    float activation = 0.0f;

    /// One step of the state's dynamics, then the clamp to `actrange` (not
    /// for `None_`, which leaves the activation unchanged).
    void update_activation(const ActivationInput& input);

    friend bool operator==(const ActivationState&, const ActivationState&) = default;
};

/// Advances the activations of `actearly` actuators with dynamics, before
/// the step's forces. Reads model `LowActuatorModel`, `ApparentActuatorSet`,
/// `Options`, the parameters; writes world `ActuatorData` (docs/step.md).
struct UpdateActivationEarly {
    void run(rararerud_core::graph::StepContext ctx) const;
};

/// The same for the other actuators with dynamics, after the constraints
/// are built, so the next step's forces use the new value.
struct UpdateActivation {
    void run(rararerud_core::graph::StepContext ctx) const;
};

}  // namespace rararerud_actuator::low::activation

/*
 * Advances each actuator's internal activation by one timestep. Two graph steps share one loop and
 * split the actuators by actearly, so a given actuator moves in just one of them. The loop reads
 * controls and parameters, and the state object integrates and clamps.
 */
#include "rararerud_actuator/low/activation.hpp"

#include "rararerud_actuator/apparent.hpp"
#include "rararerud_actuator/low/data.hpp"

#include <rararerud_core/model/options.hpp>
#include <vorrik_utils/check.hpp>

#include <cmath>

namespace rararerud_actuator::low::activation {

namespace {

/// Advances the actuators whose `actearly` equals `early`.
void advance(rararerud_core::graph::StepContext ctx, bool early) {
    const auto& components = ctx.model.components();
    const auto& low = components.get<model::LowActuatorModel>();
    const auto& apparent = components.get<apparent::ApparentActuatorSet>();
    const float dt = components.get<rararerud_core::model::options::Options>().timestep;
    const auto& params = model::params_of(ctx.model, ctx.state).params;
    auto& data = ctx.state.components.get_mut<data::ActuatorData>();
    for (std::size_t a = 0; a < apparent.actuators.size(); ++a) {
        const auto& entry = apparent.actuators[a];
        // Without low actuators, low_start would not point at an entry of this actuator.
        if (entry.low_count == 0) continue;
        // The first low actuator stands for all of them, so a split actuator advances only once.
        const auto& p = vorrik_utils::check::at(params, entry.low_start);
        if (p.dyntype == DynType::None_ || p.actearly != early) continue;
        const std::uint64_t id = vorrik_utils::check::at(low.actuators, entry.low_start).actuator_id;
        vorrik_utils::check::at(data.activations, id)
            .update_activation({p.actrange, dt, vorrik_utils::check::at(data.ctrls, id), p.dynprm});
    }
}

}  // namespace

void ActivationState::update_activation(const ActivationInput& input) {
    const float x = activation;
    const float c = input.ctrl;
    const float tau = input.dynprm[0];
    switch (dyntype) {
        case DynType::None_:
            return;
        case DynType::Integrator:
            activation = x + input.dt * c;
            break;
        case DynType::Filter:
            // An explicit Euler step: from 0 towards 1 with dt = 0.01 and tau = 0.1 it reaches
            // 0.1.
            activation = x + (c - x) * input.dt / tau;
            break;
        case DynType::FilterExact:
            // The exact solution for a constant control; the same numbers give about 0.0952, and
            // it cannot overshoot for positive tau.
            activation = x + (c - x) * (1.0f - std::exp(-input.dt / tau));
            break;
    }
    // A NaN activation stays NaN; the range is checked all the same.
    if (input.actrange) activation = model::clamp_to(activation, *input.actrange);
}

void UpdateActivationEarly::run(rararerud_core::graph::StepContext ctx) const { advance(ctx, true); }

void UpdateActivation::run(rararerud_core::graph::StepContext ctx) const { advance(ctx, false); }

}  // namespace rararerud_actuator::low::activation

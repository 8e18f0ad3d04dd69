/*
 * Creates the mutable per-instance actuator state from a low-level model, and holds the helpers
 * that read and write it. Controls go in raw through set_ctrl, actuator_input picks the control or
 * the activation as the value that drives the force, and store_row_impulses copies solved impulses
 * out of a solver context.
 */
#include "rararerud_actuator/low/data.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/format.hpp>

namespace rararerud_actuator::low::data {

ActuatorData ActuatorData::make(const model::LowActuatorModel& model) {
    ActuatorData out;
    out.ctrls.assign(model.first_params.size(), 0.0f);
    out.activations.reserve(model.first_params.size());
    // An empty entry still gets a default state, so activations stay indexed by actuator id, like
    // ctrls.
    for (const auto& first : model.first_params) {
        activation::ActivationState state;
        if (first) {
            state.dyntype = first->dyntype;
            const float tau = first->dynprm[0];
            const bool filter = state.dyntype == model::DynType::Filter || state.dyntype == model::DynType::FilterExact;
            // Negating the comparison also rejects NaN, which `tau <= 0` would let through.
            if (filter && !(tau > 0.0f)) {
                vorrik_utils::panic("dynprm (time constant) must be positive for {}, got {}",
                                    state.dyntype == model::DynType::Filter ? "Filter" : "FilterExact",
                                    vorrik_utils::format::debug_f32(tau));
            }
        }
        out.activations.push_back(state);
    }
    if (const auto* joints = model.group(model::joint_target_kind())) {
        out.implicit_forces.assign(joints->implicit_indices.size(), 0.0f);
    }
    return out;
}

float actuator_input(const model::LowActuatorInfo& info, const model::LowActuatorMutableParams& params,
                     const ActuatorData& data) {
    const auto& state = vorrik_utils::check::at(data.activations, info.actuator_id);
    // With dynamics the activation replaces the control. ctrlrange is applied here only to a
    // direct control, so 3 with a range of 0 to 1.2 gives 1.2.
    if (state.dyntype != model::DynType::None_) return state.activation;
    const float c = vorrik_utils::check::at(data.ctrls, info.actuator_id);
    return params.ctrlrange ? model::clamp_to(c, *params.ctrlrange) : c;
}

void store_row_impulses(const rararerud_core::pipeline::constraints::ConstraintSolvedContext& ctx,
                        std::span<float> impulses) {
    const auto range = ctx.unilateral_row_range;
    if (range.end - range.start != impulses.size()) {
        vorrik_utils::panic("assertion `left == right` failed\n  left: {}\n right: {}", range.end - range.start,
                            impulses.size());
    }
    // Rows are global while the lambdas are stored by local index, hence the lookup. With a range
    // of 10 to 13, row 11 lands in impulses[1].
    for (std::uint64_t row = range.start; row < range.end; ++row) {
        impulses[row - range.start] =
            vorrik_utils::check::at(ctx.unilateral_lambda, ctx.unilateral_global_to_local.at(row));
    }
}

void ActuatorData::set_ctrl(std::size_t index, float value) { vorrik_utils::check::at(ctrls, index) = value; }

}  // namespace rararerud_actuator::low::data

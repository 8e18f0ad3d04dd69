/*
 * Sizes the row offsets from the model's constraint plug-in set and drops the constraint reports
 * from a state.
 */
#include "rararerud_core/pipeline/constraints/constraints.hpp"

#include "rararerud_core/pipeline/constraints/plugin.hpp"
#include "rararerud_core/pipeline/plugin_set.hpp"

namespace rararerud_core::pipeline::constraints {

void ConstraintPluginData::prepare_for_model(const model::Model& model) {
    const auto& plugins = model.components().get<plugin_set::GenericPluginSet<plugin::ConstraintPlugin>>();
    // The extra slot closes the last plug-in's range, so two plug-ins get three zeros.
    unilateral_offsets.assign(plugins.size() + 1, 0);
    equality_offsets.assign(plugins.size() + 1, 0);
}

void remove_constraints_reports(data::InstanceState& state) {
    state.components.remove<BuildConstraintReport>();
    state.components.remove<SolveConstraintsReport>();
}

}  // namespace rararerud_core::pipeline::constraints

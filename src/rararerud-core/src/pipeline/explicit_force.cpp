/*
 * Gathers the step's explicit forces and accelerations, one value per velocity DOF. Both vectors
 * start at zero, the active plug-ins add their shares, and the loads applied through the state are
 * added on top.
 */
#include "rararerud_core/pipeline/explicit_force.hpp"

#include "rararerud_core/data/dynamics.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/taken_entry.hpp"
#include "rararerud_core/query.hpp"

#include "vorrik_utils/error.hpp"


namespace rararerud_core::pipeline::explicit_force {

namespace {

// Sizes must match exactly, so applied loads need one entry per velocity DOF; a mismatch panics
// before anything is added.
void add_into(std::vector<float>& target, const std::vector<float>& source) {
    if (target.size() != source.size()) vorrik_utils::panic("Matrix addition/subtraction dimensions mismatch.");
    for (std::size_t i = 0; i < target.size(); ++i) target[i] += source[i];
}

}  // namespace

void BuildExplicitForce::run_with_mems(graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const {
    ctx.pipeline.ensure<ExplicitForceData>();
    const auto& scene = ctx.model.components().get<model::scene::LowPhyScene>();
    const std::size_t n = scene.num_dof_vel;

    TakenEntry<ExplicitForceData, data::AnyPipelineData> explicit_forces(ctx.pipeline.entries);
    // Filled with zeros, not just resized, since everything after this only adds and values of the
    // last step would pile up.
    explicit_forces->forces.assign(n, 0.0f);
    explicit_forces->accelerations.assign(n, 0.0f);

    const auto& options = query::query<const model::options::Options>(ctx.model.components());
    // Disabling constraints also silences these plug-ins, joint springs among them, while the
    // applied loads below still count.
    if (!options.disable_constraints) {
        if (const auto* set = ctx.model.components().find<ExplicitForcePluginSet>()) {
            ExplicitForceContext plugin_ctx{ctx.model, mems, ctx.state, ctx.pipeline, explicit_forces->forces,
                                             explicit_forces->accelerations};
            for (const auto& plugin : set->plugins()) {
                if (plugin->is_active(ctx.model)) plugin->build_explicit_forces(plugin_ctx);
            }
        }
    }

    // A state without this component simply adds nothing.
    if (const auto* dynamics = ctx.state.components.find<data::dynamics::DynamicsData>()) {
        add_into(explicit_forces->forces, dynamics->applied_forces);
        add_into(explicit_forces->accelerations, dynamics->applied_accelerations);
    }
}

}  // namespace rararerud_core::pipeline::explicit_force

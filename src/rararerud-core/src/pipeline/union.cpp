/*
 * Groups the scene's articulations with a two-level union-find and rebuilds the island hierarchy
 * from the result. Active constraint plugins, then active damping plugins, are handed a context
 * that refers to the shared union-find. Once they have all run, each articulation's two roots and
 * its own index form a key, and the sorted keys go to the hierarchy. Either set of plugins can be
 * switched off in the options.
 */
#include "rararerud_core/pipeline/union.hpp"

#include "rararerud_core/model/options.hpp"
#include "rararerud_core/pipeline/constraints/constraint_data.hpp"
#include "rararerud_core/pipeline/constraints/island.hpp"
#include "rararerud_core/pipeline/constraints/plugin.hpp"
#include "rararerud_core/pipeline/implicit_damping_force.hpp"
#include "rararerud_core/pipeline/plugin_set.hpp"
#include "rararerud_core/pipeline/taken_entry.hpp"
#include "rararerud_core/query.hpp"

#include <algorithm>

namespace rararerud_core::pipeline::union_ {

using algorithm::hierarchical_union_find::HierarchicalKey;
using constraints::ConstraintData;
using constraints::island::ConstraintIslandHierarchy;
using constraints::island::UnionContext;
using constraints::plugin::ConstraintPlugin;
using implicit_damping_force::ImplicitDampingForcePlugin;
using plugin_set::GenericPluginSet;

void UnionStage::run_with_mems(graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const {
    const auto [scene, constraint_plugins, damping_plugins] =
        query::query<const model::scene::LowPhyScene, const GenericPluginSet<ConstraintPlugin>,
                     const GenericPluginSet<ImplicitDampingForcePlugin>>(ctx.model.components());

    ctx.pipeline.ensure<ConstraintData>();
    ctx.pipeline.ensure<ConstraintIslandHierarchy>();
    TakenEntry<ConstraintData, data::AnyPipelineData> constraint_data(ctx.pipeline.entries);

    const std::size_t n = scene.articulations.articulations.size();
    auto& dsu = constraint_data->dsu;
    // The union-find lives in the pipeline data, so it is reset before any plugin runs, to one
    // element per articulation.
    dsu.reset(n);

    const auto& options = query::query<const model::options::Options>(ctx.model.components());
    UnionContext union_ctx{ctx.model, ctx.state, ctx.pipeline, dsu, scene};
    if (!options.disable_constraints) {
        for (const auto& plugin : constraint_plugins.plugins()) {
            if (plugin->is_active(ctx.model)) plugin->build_constraint_island(union_ctx);
        }
    }
    if (!options.disable_damping) {
        for (const auto& plugin : damping_plugins.plugins()) {
            if (plugin->is_active(ctx.model)) plugin->build_effective_mass_group(union_ctx);
        }
    }

    auto keys = mems.take<std::vector<HierarchicalKey>>();
    keys->reserve(n);
    // Roots are looked up only after the last plugin, since a later union can change the root of
    // an element.
    for (std::size_t i = 0; i < n; ++i) {
        const auto element = static_cast<std::uint32_t>(i);
        keys->push_back({dsu.island.find(element), dsu.mass_group.find(element), element});
    }
    // Keys are pushed in articulation order, so articulations that share roots may lie apart until
    // this sort.
    std::sort(keys->begin(), keys->end());
    ctx.pipeline.entries.get_mut<ConstraintIslandHierarchy>().rebuild(ctx.model, *keys);
}

}  // namespace rararerud_core::pipeline::union_

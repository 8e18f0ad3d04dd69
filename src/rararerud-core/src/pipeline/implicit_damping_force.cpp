/*
 * Collects the step's implicit damping terms from the active plug-ins and sorts them by mass
 * group. The stage empties the term storage and the group lists, then lends both to the plug-ins
 * through a builder. It needs the island hierarchy beforehand, for the number of mass groups and
 * for finding the group of a DOF.
 */
#include "rararerud_core/pipeline/implicit_damping_force.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/pipeline/plugin_set.hpp"
#include "rararerud_core/pipeline/taken_entry.hpp"
#include "rararerud_core/query.hpp"

namespace rararerud_core::pipeline::implicit_damping_force {

namespace {

template <class List>
const auto& checked(const List& list, std::uint64_t index, const char* what) {
    if (index >= list.size()) throw IndexError(fmt::format("{} {} out of range ({})", what, index, list.size()));
    return list[index];
}

}  // namespace

// Keeps one linked list per group, all in the shared `term_nodes`. A group stores its first and
// last node, a node its term and the next node. Adding term 0 to group 1, term 1 to group 0 and
// term 2 to group 1 gives nodes (0, 2), (1, NONE), (2, NONE) and the list {0, 2} for group 1.
void MassGroupToDampingForces::add(std::uint64_t group, std::uint64_t term) {
    if (group >= group_lists.size()) {
        throw IndexError(fmt::format("mass group {} out of range ({})", group, group_lists.size()));
    }
    auto& list = group_lists[group];
    // Links are indices, not pointers, so they stay valid when the vector grows and moves.
    const std::uint64_t node = term_nodes.size();
    term_nodes.emplace_back(term, NONE);
    if (list.first == NONE) {
        list = {node, node};
    } else {
        // The old last node is linked before the end moves on; otherwise the new node could not be
        // reached from the first.
        term_nodes[list.second].second = node;
        list.second = node;
    }
}

// Goes from the DOF to its link, to the articulation, to that articulation's place in the
// hierarchy's ordering, and reads the mass group there. An index out of range at any step throws.
std::uint64_t ImplicitDampingForceBuilder::mass_group_of(std::uint64_t dof) const {
    const std::uint64_t link = checked(scene.dof_to_link, dof, "DOF");
    const std::uint64_t articulation = checked(scene.articulations.link_to_articulation, link, "link");
    const std::uint64_t position = checked(hierarchy.articulation_position, articulation, "articulation");
    return checked(hierarchy.articulations, position, "articulation position").mass_group;
}

void BuildImplicitDampingForce::run(graph::StepContext ctx) const {
    ctx.pipeline.ensure<ImplicitDampingForces>();
    ctx.pipeline.ensure<MassGroupToDampingForces>();
    const auto& plugins =
        query::query<const plugin_set::GenericPluginSet<ImplicitDampingForcePlugin>>(ctx.model.components());

    TakenEntry<ImplicitDampingForces, data::AnyPipelineData> forces(ctx.pipeline.entries);
    const auto& dofs = ctx.state.components.get<data::kinematics::DofKinematics>();
    forces->coefficients.clear();
    forces->entry_dofs.clear();
    forces->entry_weights.clear();
    // Starts with a single 0, so the list is not empty even when no plug-in adds a term.
    forces->entry_offsets.assign(1, 0);
    forces->num_dofs = dofs.vel.size();

    TakenEntry<MassGroupToDampingForces, data::AnyPipelineData> groups(ctx.pipeline.entries);
    const auto& scene = ctx.model.components().get<model::scene::LowPhyScene>();
    const auto& hierarchy = ctx.pipeline.entries.get<constraints::island::ConstraintIslandHierarchy>();
    groups->term_nodes.clear();
    // Reset together with the nodes, since an old list would point at nodes that are gone. NONE
    // marks the empty list that `add` looks for.
    groups->group_lists.assign(hierarchy.mass_groups.size(), {NONE, NONE});

    ImplicitDampingForceBuilder builder{scene, *forces, *groups, hierarchy};
    ImplicitDampingContext plugin_ctx{ctx.model, ctx.state, builder};
    for (const auto& plugin : plugins.plugins()) {
        if (plugin->is_active(ctx.model)) plugin->build_implicit_damping_forces(plugin_ctx);
    }
}

}  // namespace rararerud_core::pipeline::implicit_damping_force

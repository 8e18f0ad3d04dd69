/*
 * Connects the broad phase to the scene compiler. The build step copies the apparent links into
 * the broad phase's own form, gathers the world's options, installs the modules and then adds the
 * stages to two pipelines.
 */
#include "rararerud_broadphase/impls/compile.hpp"

#include "rararerud_broadphase/broad_phase/error.hpp"
#include "rararerud_broadphase/impls/builder.hpp"

#include <rararerud_hl/compile/indexes.hpp>

namespace rararerud_broadphase::impls::builder {

// Links and geometries are copied in order, because parents, geometry lists and collider owners
// refer to them by position.
model::ApparentLinks apparent_links(const rararerud_hl::model::apparent::ApparentModel& apparent) {
    model::ApparentLinks links;
    links.links.reserve(apparent.links.size());
    for (const auto& link : apparent.links) {
        ApparentLinks::Link entry;
        entry.name = link.name.value_or("");
        entry.parent = link.parent;
        entry.disable_self_collision = link.disable_self_collision;
        entry.geometries.assign(link.geoms.begin(), link.geoms.end());
        links.links.push_back(std::move(entry));
    }
    links.geometries.reserve(apparent.geometries.size());
    for (std::size_t g = 0; g < apparent.geometries.size(); ++g) {
        // A geometry owns a contiguous run of colliders: first_collider 4 with collider_count 3
        // means colliders 4, 5 and 6.
        const auto& map = apparent.geom_low_maps.at(g);
        links.geometries.push_back({apparent.geometries[g].link, map.first_collider, map.collider_count});
    }
    links.collider_geometries = apparent.low_collider_owner;
    return links;
}

// Local bounds are computed during build with the model's components at hand, so whatever a
// shape's box reads from them must exist by then.
std::vector<rararerud_hl::tsd2model::PluginDep> BroadphaseModelBuilder::deps() const {
    return {rararerud_hl::tsd2model::dep_on<rararerud_hl::compile::CompileRuntimeConvexHullIndex>(),
            rararerud_hl::tsd2model::dep_on<rararerud_hl::compile::CompileRuntimeSdfOctreeBounds>()};
}

void BroadphaseModelBuilder::build(rararerud_hl::tsd2model::BuildContext& context) const {
    const auto& apparent = context.model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& option = context.world.simulate_option;
    BroadPhaseSceneOptions options{option.override_contact_margin, context.world.collision_ignores.link_pairs,
                                   apparent_links(apparent)};
    try {
        install_broad_phase(context.model, options);
    } catch (const BroadPhaseCompileError& failure) {
        // Only the broad phase's own compile errors are turned into invalid input; other
        // exceptions pass through unchanged.
        throw rararerud_hl::tsd2model::CompileError(rararerud_hl::tsd2model::CompileError::InvalidInput{failure.what()});
    }
    add_broad_phase_stages(context.pipelines.step);
    add_broad_phase_stages(context.pipelines.forward_kinematic);
}

}  // namespace rararerud_broadphase::impls::builder

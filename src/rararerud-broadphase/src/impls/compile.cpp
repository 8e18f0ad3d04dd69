#include "rararerud_broadphase/impls/compile.hpp"

#include "rararerud_broadphase/broad_phase/error.hpp"
#include "rararerud_broadphase/impls/builder.hpp"

#include <rararerud_hl/compile/indexes.hpp>

namespace rararerud_broadphase::impls::builder {

std::vector<rararerud_hl::tsd2model::PluginDep> BroadphaseModelBuilder::deps() const {
    return {rararerud_hl::tsd2model::dep_on<rararerud_hl::compile::CompileRuntimeConvexHullIndex>(),
            rararerud_hl::tsd2model::dep_on<rararerud_hl::compile::CompileRuntimeSdfOctreeBounds>()};
}

void BroadphaseModelBuilder::build(rararerud_hl::tsd2model::BuildContext& context) const {
    const auto& apparent = context.model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& option = context.world.simulate_option;
    BroadPhaseSceneOptions options{option.override_contact_margin, context.world.collision_ignores.link_pairs,
                                   &apparent};
    try {
        install_broad_phase(context.model, options);
    } catch (const BroadPhaseCompileError& failure) {
        throw rararerud_hl::tsd2model::CompileError(rararerud_hl::tsd2model::CompileError::InvalidInput{failure.what()});
    }
    add_broad_phase_stages(context.pipelines.step);
    add_broad_phase_stages(context.pipelines.forward_kinematic);
}

}  // namespace rararerud_broadphase::impls::builder

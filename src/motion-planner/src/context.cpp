/*
 * Ties one model, chain and scene snapshot together for planning queries, rejecting mismatched
 * ones on construction, and extracts the chain's start configuration from the snapshot.
 */
#include "motion_planner/context.hpp"

#include "motion_planner/error.hpp"

#include <rararerud_core/model/scene.hpp>
#include <vorrik_utils/check.hpp>

namespace motion_planner {

// Only addresses are stored, so the model, chain and snapshot must outlive this context.
PlanContext::PlanContext(const rararerud_core::model::Model& model,
                         const rararerud_hl::model::chain::LinkChain& chain, const PlanningSceneSnapshot& snapshot)
    : model_(&model), chain_(&chain), snapshot_(&snapshot) {
    if (model.components().get<rararerud_core::model::ModelUid>().value != chain.model_id) {
        throw CollisionCheckerError::chain_model_mismatch();
    }
    const auto& scene = model.components().get<rararerud_core::model::scene::LowPhyScene>();
    if (scene.num_dof_pos != snapshot.dof_pos.size()) {
        throw CollisionCheckerError::snapshot_dof_length_mismatch(scene.num_dof_pos, snapshot.dof_pos.size());
    }
}

std::vector<float> PlanContext::start_dof_pos() const {
    std::vector<float> out;
    out.reserve(chain_->dof_pos_indices.size());
    // Output follows chain order, not snapshot order: indices {4, 2} yield {dof_pos[4],
    // dof_pos[2]}.
    for (const std::uint64_t i : chain_->dof_pos_indices) out.push_back(vorrik_utils::check::at(snapshot_->dof_pos, i));
    return out;
}

}  // namespace motion_planner

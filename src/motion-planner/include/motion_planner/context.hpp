#pragma once

// One request's binding of a model, a chain of it and a snapshot of a world.

#include "motion_planner/scene_snapshot.hpp"

#include <rararerud_core/model/model.hpp>
#include <rararerud_hl/model/chain.hpp>

namespace motion_planner {

class PlanContext {
public:
    /// `CollisionCheckerError` when the chain belongs to another model or
    /// the snapshot holds another DOF count than the model's scene.
    PlanContext(const rararerud_core::model::Model& model, const rararerud_hl::model::chain::LinkChain& chain,
                const PlanningSceneSnapshot& snapshot);

    const rararerud_core::model::Model& model() const { return *model_; }
    const rararerud_hl::model::chain::LinkChain& chain() const { return *chain_; }
    const PlanningSceneSnapshot& snapshot() const { return *snapshot_; }
    /// The chain's coordinates in the snapshot.
    std::vector<float> start_dof_pos() const;

private:
    const rararerud_core::model::Model* model_;
    const rararerud_hl::model::chain::LinkChain* chain_;
    const PlanningSceneSnapshot* snapshot_;
};

}  // namespace motion_planner

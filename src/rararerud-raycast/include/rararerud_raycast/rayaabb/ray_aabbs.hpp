#pragma once

// Gathers a ray's candidates through whatever structure the world's last
// broad phase kept: the BVH, the grid or, after brute force, every
// collider's box at its current pose; then the infinite colliders.

#include "rararerud_raycast/rayaabb/candidates.hpp"

#include "rararerud_broadphase/impls/data.hpp"

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/model/model.hpp"

#include "vorrik_utils/mem/object.hpp"

namespace rararerud_raycast::rayaabb {

/// Appends the candidates of `ray` in gathering order: the structure's
/// (walk order, or collider index order for brute force), then the planes
/// the ray crosses within its maximum distance, from either side. A ray
/// whose origin or direction is not finite gathers nothing. Needs
/// `LowPhyScene` and `BroadPhaseModel` in the model and `GlobalTransforms`
/// in the world; takes its walk stack from `pools`.
void ray_aabbs(const rararerud_core::model::Model& model, const rararerud_core::data::InstanceState& state,
               const rararerud_broadphase::impls::data::BroadPhaseWorkspace& workspace, const AabbRay& ray,
               vorrik_utils::mem::ObjectPools& pools, RaycastCandidates& out);

}  // namespace rararerud_raycast::rayaabb

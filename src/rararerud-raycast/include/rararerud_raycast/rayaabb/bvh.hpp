#pragma once

// Candidates through the link tree the BVH broad phase refitted: a depth-first
// walk pruned by each subtree's box.

#include "rararerud_raycast/rayaabb/candidates.hpp"

#include "rararerud_broadphase/broad_phase/world_bound_cache.hpp"
#include "rararerud_broadphase/interface/node.hpp"
#include "rararerud_broadphase/spatial_acc/bvh.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <cstdint>

namespace rararerud_raycast::rayaabb::bvh {

/// What one walk reads: the refitted tree, the node view and the world
/// bounds of the same broad phase.
struct BvhScene {
    const rararerud_broadphase::spatial_acc::bvh::BvhTree& tree;
    const rararerud_broadphase::interface::node::LinkQuerier& nodes;
    const rararerud_broadphase::broad_phase::ColliderWorldBoundCache& world_bounds;
};

/// Appends the node's own colliders with a finite box that `ray` meets;
/// nothing when the node has no own box or the ray misses it.
void raycast_node_self(const BvhScene& scene, const AabbRay& ray, std::uint64_t node, RaycastCandidates& out);

/// Walks the tree from node 0, last child first, on a stack from `pools`.
void ray_aabbs_bvh_walk(const BvhScene& scene, const AabbRay& ray, vorrik_utils::mem::ObjectPools& pools,
                        RaycastCandidates& out);

}  // namespace rararerud_raycast::rayaabb::bvh

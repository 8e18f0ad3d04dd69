#include "rararerud_broadphase/broad_phase/world_bound_cache.hpp"

#include "vorrik_utils/error.hpp"

namespace rararerud_broadphase::broad_phase {

void ColliderWorldBoundCache::update(const interface::collider::ColliderQuerier& colliders,
                                     const interface::node::LinkQuerier& poses) {
    const std::uint64_t n = colliders.len();
    const bool rebuild = collider_world_aabbs.size() != n;
    if (rebuild) collider_world_aabbs.resize(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t node = poses.collider_node(i);
        if (!rebuild && node == 0) continue;
        collider_world_aabbs[i] = colliders.world_bound_at(i, poses.get_world_pose(node));
    }
}

void ColliderWorldBoundCache::out_of_bounds(std::uint64_t i) const {
    vorrik_utils::panic("Collider index {} out of bounds for collider_world_aabbs with length {}", i,
                        collider_world_aabbs.size());
}

}  // namespace rararerud_broadphase::broad_phase

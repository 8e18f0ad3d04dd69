/*
 * Keeps one world bound per collider, indexed like the colliders themselves. Boxed colliders are
 * gathered into batches of four, and the others are computed one by one.
 */
#include "rararerud_broadphase/broad_phase/world_bound_cache.hpp"

#include "vorrik_utils/error.hpp"

#include <array>

namespace rararerud_broadphase::broad_phase {

void ColliderWorldBoundCache::update(const interface::collider::ColliderQuerier& colliders,
                                     const interface::node::LinkQuerier& poses) {
    const std::uint64_t n = colliders.len();
    // Node 0 colliders are computed only on a rebuild, so a new local bound for one of them shows
    // up only once the cached length differs from n.
    const bool rebuild = collider_world_aabbs.size() != n;
    if (rebuild) collider_world_aabbs.resize(n);
    // Boxes go four at a time; the last batch repeats its first collider in
    // the lanes it does not fill.
    std::array<std::uint64_t, 4> batch{};
    std::array<const tarquen_math::spatial::transform::PluckerTransform*, 4> owners{};
    std::size_t filled = 0;
    const auto flush = [&] {
        for (std::size_t k = filled; k < 4; ++k) {
            // Ten boxed colliders give batches of 4, 4 and 2; the last computes collider 0 of the
            // batch three times but stores two results.
            batch[k] = batch[0];
            owners[k] = owners[0];
        }
        const std::array<Aabb3, 4> boxes = colliders.world_boxes_at(batch, owners);
        for (std::size_t k = 0; k < filled; ++k) collider_world_aabbs[batch[k]] = boxes[k];
        filled = 0;
    };
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t node = poses.collider_node(i);
        if (!rebuild && node == 0) continue;
        if (!colliders.has_boxed_frame(i)) {
            collider_world_aabbs[i] = colliders.world_bound_at(i, poses.get_world_pose(node));
            continue;
        }
        batch[filled] = i;
        // Only the address is kept, so the transform must stay in place until the flush.
        owners[filled] = &poses.world_transform(node);
        if (++filled == 4) flush();
    }
    if (filled > 0) flush();
}

void ColliderWorldBoundCache::out_of_bounds(std::uint64_t i) const {
    vorrik_utils::panic("Collider index {} out of bounds for collider_world_aabbs with length {}", i,
                        collider_world_aabbs.size());
}

}  // namespace rararerud_broadphase::broad_phase

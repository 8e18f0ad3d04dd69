/*
 * Builds the grid over the root's colliders together with the box that encloses them. `make` is a
 * rebuild on a fresh object.
 */
#include "rararerud_broadphase/spatial_acc/bvh.hpp"

namespace rararerud_broadphase::spatial_acc::bvh {

RootColliderGrid RootColliderGrid::make(std::span<const std::uint64_t> root_colliders,
                                        const interface::collider::RootColliderWorldAabbs& boxes) {
    RootColliderGrid grid;
    grid.rebuild(root_colliders, boxes);
    return grid;
}

void RootColliderGrid::rebuild(std::span<const std::uint64_t> root_colliders,
                               const interface::collider::RootColliderWorldAabbs& boxes) {
    reset();
    const auto get = [&](std::uint64_t id) { return boxes.get_world_aabb(id); };
    // Root colliders never pair with each other: only the filled grid is kept.
    const std::span<const std::uint64_t>* no_second_set = nullptr;
    const bool laid_out = grid::grid_build(grid, root_colliders, no_second_set, get);
    // Without a layout the enclosing box stays as `reset` left it.
    if (!laid_out) return;
    for (const std::uint64_t id : root_colliders) {
        // Colliders without a world box are passed over and do not widen the bounds.
        if (const std::optional<Aabb3> box = get(id)) broad_phase::union_into(bounds, *box);
    }
}

}  // namespace rararerud_broadphase::spatial_acc::bvh

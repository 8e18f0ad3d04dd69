/*
 * Drops the overridden bounds and grid together with the acceleration structure and world bounds,
 * so none of them outlives the others.
 */
#include "rararerud_broadphase/impls/data.hpp"

namespace rararerud_broadphase::impls::data {

void BroadPhaseWorkspace::reset() {
    overridden.generation.reset();
    overridden.root_collider_grid.reset();
    overridden.collider_local_bounds.clear();
    overridden.node_local_aabbs.clear();
    acceleration.reset();
    world_bounds.clear();
    world_bounds_sizes.reset();
}

}  // namespace rararerud_broadphase::impls::data

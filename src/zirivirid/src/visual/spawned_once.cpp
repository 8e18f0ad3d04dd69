/*
 * Removes the entities marked SpawnedOnce when the queued command is applied.
 */
#include "spawned_once.hpp"

#include <render_platform/app/query.hpp>

#include <vector>

namespace zirivirid::visual::detail {

void DespawnSpawnedOnce::apply(render_platform::app::World& world) {
    // Collected first, because despawning changes the storage the query is walking over.
    std::vector<render_platform::app::Entity> spawned;
    for (auto entity : world.query<render_platform::app::Entity, render_platform::app::With<SpawnedOnce>>()) {
        spawned.push_back(entity);
    }
    for (auto entity : spawned) world.despawn(entity);
}

}  // namespace zirivirid::visual::detail

#pragma once

// The entities a spawn makes once for all worlds without a parent (shared
// lights, probes): marked so that the next spawn removes them first.

#include <render_platform/app/world.hpp>

namespace zirivirid::visual::detail {

struct SpawnedOnce {};

struct DespawnSpawnedOnce {
    void apply(render_platform::app::World& world);
};

}  // namespace zirivirid::visual::detail

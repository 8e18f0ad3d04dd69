#pragma once

// Worlds of one model stepped together on the shared worker pool.

#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/sim/world.hpp"

#include "vorrik_utils/check.hpp"
#include "vorrik_utils/mem/object.hpp"
#include "vorrik_utils/thread_pool.hpp"

#include <cstddef>
#include <span>

namespace rararerud_core::sim {

/// Steps every world once, `grain` worlds per task of the shared pool, and
/// calls `after_step(index)` on the same worker right after world `index`
/// stepped. The worlds share one model: a task steps them all with the
/// scratch its thread holds for it.
template <class AfterStep>
void step_batch(std::span<World> worlds, std::size_t grain, AfterStep&& after_step) {
    if (worlds.empty()) return;
    const model::Model& model = worlds.front().model();
    for (const World& world : worlds) vorrik_utils::check::that(&world.model() == &model, "&world.model() == &model");
    vorrik_utils::thread_pool::parallel_for(0, worlds.size(), grain, [&](std::size_t first, std::size_t last) {
        auto scratch = data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
        for (std::size_t w = first; w < last; ++w) {
            worlds[w].step(*scratch);
            after_step(w);
        }
    });
}

/// Steps every world once, `grain` worlds per task of the shared pool.
void step_batch(std::span<World> worlds, std::size_t grain);

}  // namespace rararerud_core::sim

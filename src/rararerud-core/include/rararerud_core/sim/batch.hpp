#pragma once

// Worlds of one model stepped together on the shared worker pool.

#include "rararerud_core/sim/world.hpp"
#include "rararerud_core/step/step_batch.hpp"

#include "vorrik_utils/check.hpp"

#include <cstddef>
#include <span>

namespace rararerud_core::sim {

/// Steps every world once, `grain` worlds per task of the shared pool, and
/// calls `after_step(index)` on the same worker right after world `index`
/// stepped. The worlds share one model. A world that fails is left as it was
/// and the others complete their step; then `step::BatchStepError` lists the
/// failed worlds.
template <class AfterStep>
void step_batch(std::span<World> worlds, std::size_t grain, AfterStep&& after_step) {
    if (worlds.empty()) return;
    const model::Model& model = worlds.front().model();
    for (const World& world : worlds) vorrik_utils::check::that(&world.model() == &model, "&world.model() == &model");
    step::for_each_world(model, worlds.size(), grain,
                         [&](std::size_t w, data::PipelineData& scratch, algorithm::impulse_method::SolverBackend backend) {
                             worlds[w].step(scratch, w, backend);
                             after_step(w);
                         });
}

/// Steps every world once, `grain` worlds per task of the shared pool.
void step_batch(std::span<World> worlds, std::size_t grain);

}  // namespace rararerud_core::sim

#pragma once

// Worlds of one model stepped together on the shared worker pool.

#include "rararerud_core/sim/world.hpp"
#include "rararerud_core/step/step_batch.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace rararerud_core::sim {

/// The model every world of `worlds` shares; fails a check when two differ.
/// `worlds` is not empty.
const model::Model& batch_model(std::span<const World> worlds);

/// Steps every world `steps` times, `grain` worlds per chunk of the shared
/// pool, all steps of one world before the next world (as `step_n` of the
/// front end): the pool waits for its slowest worker once per call instead
/// of once per step, and a world's state stays in its worker's caches from
/// one of its steps to the next. The worlds end bit for bit as after `steps`
/// calls of `step_batch`. Calls `after_step(index)` on the same worker right
/// after each step of world `index`. The worlds share one model. A world
/// that fails stops there, left as it was before that step, and the others
/// complete their steps; then `step::BatchStepError` lists the failed worlds.
template <class AfterStep>
void step_batch_n(std::span<World> worlds, std::size_t grain, std::uint32_t steps, AfterStep&& after_step) {
    if (worlds.empty()) return;
    const model::Model& model = batch_model(worlds);
    if (steps == 0) return;
    step::for_each_world(model, worlds.size(), grain,
                         [&](std::size_t w, data::PipelineData& scratch, algorithm::impulse_method::SolverBackend backend) {
                             for (std::uint32_t n = 0; n < steps; ++n) {
                                 worlds[w].step(scratch, w, backend);
                                 after_step(w);
                             }
                         });
}

/// Steps every world once, `grain` worlds per chunk of the shared pool, and
/// calls `after_step(index)` on the same worker right after world `index`
/// stepped. The worlds share one model. A world that fails is left as it was
/// and the others complete their step; then `step::BatchStepError` lists the
/// failed worlds.
template <class AfterStep>
void step_batch(std::span<World> worlds, std::size_t grain, AfterStep&& after_step) {
    step_batch_n(worlds, grain, 1, after_step);
}

/// Steps every world once, `grain` worlds per chunk of the shared pool.
void step_batch(std::span<World> worlds, std::size_t grain);

/// Steps every world `steps` times, `grain` worlds per chunk of the shared
/// pool, all steps of one world before the next.
void step_batch_n(std::span<World> worlds, std::size_t grain, std::uint32_t steps);

}  // namespace rararerud_core::sim

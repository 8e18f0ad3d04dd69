/*
 * Checks that the worlds of a batch share one model, and steps batches without a callback by
 * passing one that does nothing.
 */
#include "rararerud_core/sim/batch.hpp"

#include "vorrik_utils/check.hpp"

namespace rararerud_core::sim {

const model::Model& batch_model(std::span<const World> worlds) {
    const model::Model& model = worlds.front().model();
    // Models are compared by address, and front needs at least one world.
    for (const World& world : worlds) vorrik_utils::check::that(&world.model() == &model, "&world.model() == &model");
    return model;
}

void step_batch(std::span<World> worlds, std::size_t grain) {
    step_batch(worlds, grain, [](std::size_t) {});
}

void step_batch_n(std::span<World> worlds, std::size_t grain, std::uint32_t steps) {
    step_batch_n(worlds, grain, steps, [](std::size_t) {});
}

}  // namespace rararerud_core::sim

#include "rararerud_core/sim/batch.hpp"

namespace rararerud_core::sim {

void step_batch(std::span<World> worlds, std::size_t grain) {
    step_batch(worlds, grain, [](std::size_t) {});
}

}  // namespace rararerud_core::sim

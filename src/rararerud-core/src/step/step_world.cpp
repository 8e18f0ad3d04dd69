#include "rararerud_core/step/step_world.hpp"

#include "world_snapshot.hpp"

#include <fmt/format.h>

#include <exception>

namespace rararerud_core::step {

StepError::StepError(std::uint64_t world, std::string_view what)
    : vorrik_utils::Error(fmt::format("world {}: {}", world, what)), world_(world) {}

void step_world(const StepGraph& graph, const model::Model& model, data::InstanceState& state,
                data::PipelineData& pipeline, std::uint64_t world, algorithm::impulse_method::SolverBackend backend) {
    pipeline.ensure<WorldSnapshot>();
    WorldSnapshot& before = pipeline.entries.get_mut<WorldSnapshot>();
    before.take(state);
    try {
        graph.run({model, state, pipeline, backend});
    } catch (const std::exception& e) {
        before.restore(state);
        throw StepError(world, e.what());
    } catch (...) {
        before.restore(state);
        throw;
    }
    if (const auto bad = first_non_finite(state)) {
        before.restore(state);
        throw StepError(world, fmt::format("non-finite {}[{}] after step", bad->quantity, bad->index));
    }
}

}  // namespace rararerud_core::step

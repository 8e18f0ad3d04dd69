/*
 * Runs the step graph on one world, puts the snapshotted components back if the step fails, and
 * labels the error with the world's number.
 */
#include "rararerud_core/step/step_world.hpp"

#include "world_snapshot.hpp"

#include <fmt/format.h>

#include <exception>

namespace rararerud_core::step {

StepError::StepError(std::uint64_t world, std::string_view what)
    : vorrik_utils::Error(fmt::format("world {}: {}", world, what)), world_(world) {}

void step_all_or_nothing(const StepGraph& graph, const model::Model& model, data::InstanceState& state,
                         data::PipelineData& pipeline, std::optional<algorithm::impulse_method::SolverBackend> backend) {
    // The snapshot lives in the pipeline data, so later steps with the same pipeline reuse its
    // buffers.
    pipeline.ensure<WorldSnapshot>();
    WorldSnapshot& before = pipeline.entries.get_mut<WorldSnapshot>();
    before.take(state);
    try {
        graph.run({model, state, pipeline, backend});
    } catch (...) {
        // Restores before rethrowing, and the bare throw keeps the exception's own type for the
        // caller.
        before.restore(state);
        throw;
    }
    // A step can finish without throwing and still leave infinities or NaNs, so that counts as a
    // failure too.
    if (const auto bad = first_non_finite(state)) {
        before.restore(state);
        throw vorrik_utils::Error(fmt::format("non-finite {}[{}] after step", bad->quantity, bad->index));
    }
}

// For world 3 a message can read "world 3: non-finite dof_vel[5] after step". Exceptions not
// derived from std::exception pass through unlabelled.
void step_world(const StepGraph& graph, const model::Model& model, data::InstanceState& state,
                data::PipelineData& pipeline, std::uint64_t world, algorithm::impulse_method::SolverBackend backend) {
    try {
        step_all_or_nothing(graph, model, state, pipeline, backend);
    } catch (const std::exception& e) {
        throw StepError(world, e.what());
    }
}

}  // namespace rararerud_core::step

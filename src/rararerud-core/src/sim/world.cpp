/*
 * Ties a state to a model and a step graph and advances it one step at a time, with scratch data
 * from the caller or from the pool.
 */
#include "rararerud_core/sim/world.hpp"

#include "rararerud_core/data/low_data_builder.hpp"
#include "rararerud_core/pipeline/default_pipeline.hpp"

#include "vorrik_utils/mem/object.hpp"

namespace rararerud_core::sim {

namespace {

StepGraph compiled_default_graph() {
    StepGraph graph;
    pipeline::add_default_stages(graph);
    graph.compile();
    return graph;
}

}  // namespace

const StepGraph& default_step_graph() {
    // Built on the first call; C++ lets concurrent first callers wait for that one initialisation.
    static const StepGraph graph = compiled_default_graph();
    return graph;
}

// Only the addresses of the model and graph are kept, so both must outlive the world.
World::World(const model::Model& model, const StepGraph& graph)
    : state(data::LowDataBuilder::build(model)), model_(&model), graph_(&graph) {}

void World::step() {
    auto scratch = data::PipelineData::take(vorrik_utils::mem::mem_pool(), *model_);
    step(*scratch);
}

void World::step(data::PipelineData& scratch, std::uint64_t index, algorithm::impulse_method::SolverBackend backend) {
    step::step_world(*graph_, *model_, state, scratch, index, backend);
}

}  // namespace rararerud_core::sim

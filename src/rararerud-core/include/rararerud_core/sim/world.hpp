#pragma once

// One world's state stepped through a compiled stage graph.

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/graph/compute_graph.hpp"
#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/model/model.hpp"

namespace rararerud_core::sim {

using StepGraph = graph::ComputeGraph<graph::StepContext>;

/// The built-in stages, compiled once per process and shared by every world.
const StepGraph& default_step_graph();

/// The state of one world of `model`, stepped through `graph`; both outlive
/// the world.
class World {
public:
    explicit World(const model::Model& model, const StepGraph& graph = default_step_graph());

    const model::Model& model() const noexcept { return *model_; }

    /// One step with this thread's scratch.
    void step();
    /// One step with `scratch`, taken for this world's model.
    void step(data::PipelineData& scratch);

    data::InstanceState state;

private:
    const model::Model* model_;
    const StepGraph* graph_;
};

}  // namespace rararerud_core::sim

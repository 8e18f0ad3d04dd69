#pragma once

// One world's state stepped through a compiled stage graph.

#include "rararerud_core/algorithm/impulse_method/backend.hpp"
#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/step/step_world.hpp"

#include <cstdint>

namespace rararerud_core::sim {

using StepGraph = step::StepGraph;

/// The built-in stages, compiled once per process and shared by every world.
const StepGraph& default_step_graph();

/// The state of one world of `model`, stepped through `graph`; both outlive
/// the world. A step is all or nothing (`step::step_world`).
class World {
public:
    explicit World(const model::Model& model, const StepGraph& graph = default_step_graph());

    const model::Model& model() const noexcept { return *model_; }

    /// One step with this thread's scratch and the back end the environment names.
    void step();
    /// One step with `scratch`, taken for this world's model; a failure names
    /// the world `index`.
    void step(data::PipelineData& scratch, std::uint64_t index = 0,
              algorithm::impulse_method::SolverBackend backend = algorithm::impulse_method::solver_backend_from_env());

    data::InstanceState state;

private:
    const model::Model* model_;
    const StepGraph* graph_;
};

}  // namespace rararerud_core::sim

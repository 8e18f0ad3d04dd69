#pragma once

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/model/model.hpp"

namespace rararerud_core::graph {

/// What every stage of a simulation step receives: the model (shared), one
/// world's state and the calling thread's step scratch (both exclusive to
/// this call).
struct StepContext {
    const model::Model& model;
    data::InstanceState& state;
    data::PipelineData& pipeline;
};

}  // namespace rararerud_core::graph

#pragma once

#include "rararerud_core/algorithm/impulse_method/backend.hpp"
#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/model/model.hpp"

#include <optional>

namespace rararerud_core::graph {

/// What every stage of a simulation step receives: the model (shared), one
/// world's state and the calling thread's step scratch (both exclusive to
/// this call).
struct StepContext {
    const model::Model& model;
    data::InstanceState& state;
    data::PipelineData& pipeline;
    /// The solver's matrix back end as the caller read it from the
    /// environment (a batch reads it once on its own thread); when absent,
    /// the solving stage reads it itself.
    std::optional<algorithm::impulse_method::SolverBackend> solver_backend{};
};

}  // namespace rararerud_core::graph

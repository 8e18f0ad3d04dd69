#pragma once

// One simulation step of one world through the model's compiled stage graph,
// all or nothing: a step that fails, or that leaves a DOF position, velocity
// or acceleration non-finite, restores the world's integrated state and
// reports the world.

#include "rararerud_core/algorithm/impulse_method/backend.hpp"
#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/graph/compute_graph.hpp"
#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/model/model.hpp"

#include "vorrik_utils/error.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace rararerud_core::step {

using StepGraph = graph::ComputeGraph<graph::StepContext>;

/// A world's step that failed: "world {w}: {what}".
class StepError : public vorrik_utils::Error {
public:
    StepError(std::uint64_t world, std::string_view what);

    std::uint64_t world() const noexcept { return world_; }

private:
    std::uint64_t world_;
};

/// Runs `graph` once for `state` with the thread's scratch `pipeline`, all or
/// nothing: a stage's error is rethrown unchanged and a non-finite
/// `dof_vel`, `dof_acc` or `dof_pos` after the step raises
/// `vorrik_utils::Error` ("non-finite dof_vel[5] after step"), each time with
/// the world's integrated state restored as it was before the step. Without
/// `backend` the solving stage reads the back end itself.
void step_all_or_nothing(const StepGraph& graph, const model::Model& model, data::InstanceState& state,
                         data::PipelineData& pipeline,
                         std::optional<algorithm::impulse_method::SolverBackend> backend = std::nullopt);

/// Runs `graph` once for `state` with the thread's scratch `pipeline` and the
/// solver back end `backend`. On failure, a stage's error or the first
/// non-finite value of `dof_vel`, `dof_acc` or `dof_pos` after the step
/// ("non-finite dof_vel[5] after step"), raises `StepError` naming `world`
/// with the world's DOF kinematics, accumulated forces and joint warm-start
/// impulses as they were before the step. Allocates nothing once the
/// scratch has served a world of the same size.
void step_world(const StepGraph& graph, const model::Model& model, data::InstanceState& state,
                data::PipelineData& pipeline, std::uint64_t world, algorithm::impulse_method::SolverBackend backend);

}  // namespace rararerud_core::step

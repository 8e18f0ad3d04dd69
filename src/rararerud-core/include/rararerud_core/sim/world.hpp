#pragma once

// One world's state stepped through a compiled stage graph, and a batch of
// worlds of one model stepped together on the shared worker pool.

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/graph/compute_graph.hpp"
#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/model/model.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/mem/object.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <cstddef>
#include <span>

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

/// Steps every world once, `grain` worlds per task of the shared pool, and
/// calls `after_step(index)` on the same worker right after world `index`
/// stepped. The worlds share one model: a task steps them all with the
/// scratch its thread holds for it.
template <class AfterStep>
void step_batch(std::span<World> worlds, std::size_t grain, AfterStep&& after_step) {
    if (worlds.empty()) return;
    const model::Model& model = worlds.front().model();
    for (const World& world : worlds) vorrik_utils::check::that(&world.model() == &model, "&world.model() == &model");
    vorrik_utils::thread_pool::parallel_for(0, worlds.size(), grain, [&](std::size_t first, std::size_t last) {
        auto scratch = data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
        for (std::size_t w = first; w < last; ++w) {
            worlds[w].step(*scratch);
            after_step(w);
        }
    });
}

/// Steps every world once, `grain` worlds per task of the shared pool.
void step_batch(std::span<World> worlds, std::size_t grain);

}  // namespace rararerud_core::sim

#include "rararerud_broadphase/broad_phase/execute.hpp"

#include "tarquen_profiler/custom_metrics.hpp"

namespace rararerud_broadphase::broad_phase {

void ExecuteBroadPhase::execute(SolveContext& ctx) const {
    namespace metrics = tarquen_profiler::custom_metrics::enable;
    const metrics::ScopeCost scope("broad_phase");
    ctx.acceleration.reset();
    ctx.acceleration.kind = acceleration_structure_kind();
    ctx.world_bounds.update(ctx.querier.colliders, ctx.querier.nodes);
    ctx.output.clear();
    solve(ctx);
    metrics::record_count("broad_phase_pairs", static_cast<std::int64_t>(ctx.output.size()));
}

}  // namespace rararerud_broadphase::broad_phase

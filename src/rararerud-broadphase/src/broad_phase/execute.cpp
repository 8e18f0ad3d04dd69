/*
 * Runs the broad phase over a solve context. Both entry points first renew the shared state
 * through refresh_bounds; execute then solves for pairs and records their count, while refresh
 * stops at lay_out.
 */
#include "rararerud_broadphase/broad_phase/execute.hpp"

#include "tarquen_profiler/custom_metrics.hpp"

namespace rararerud_broadphase::broad_phase {

namespace {

namespace metrics = tarquen_profiler::custom_metrics::enable;

void refresh_bounds(const ExecuteBroadPhase& algorithm, SolveContext& ctx) {
    // The reset comes before the kind is written, so it cannot undo that choice.
    ctx.acceleration.reset();
    ctx.acceleration.kind = algorithm.acceleration_structure_kind();
    ctx.world_bounds.update(ctx.querier.colliders, ctx.querier.nodes);
    ctx.output.clear();
}

}  // namespace

void ExecuteBroadPhase::execute(SolveContext& ctx) const {
    const metrics::ScopeCost scope("broad_phase");
    refresh_bounds(*this, ctx);
    solve(ctx);
    metrics::record_count("broad_phase_pairs", static_cast<std::int64_t>(ctx.output.size()));
}

void ExecuteBroadPhase::refresh(SolveContext& ctx) const {
    const metrics::ScopeCost scope("broad_phase");
    refresh_bounds(*this, ctx);
    lay_out(ctx);
}

}  // namespace rararerud_broadphase::broad_phase

/*
 * Finds candidate collider pairs in two passes over the world bounds, which must be refreshed
 * before either entry point runs. The first pass rebuilds the grid held in the context and walks
 * its shared cells; the second tests each infinite collider's plane against the finite boxes. Both
 * passes apply the same filter and append to one output list. The object itself holds only the
 * filter, so the per-step state stays in the context.
 */
#pragma once

#include "rararerud_broadphase/broad_phase/execute.hpp"
#include "rararerud_broadphase/broad_phase/filter.hpp"
#include "rararerud_broadphase/broad_phase/plane.hpp"

#include "tarquen_profiler/custom_metrics.hpp"

#include <ranges>
#include <string>

namespace rararerud_broadphase::broad_phase {

/// Grids every collider with a finite world box and reports the filtered
/// pairs that share a cell, then pairs each infinite collider with the boxes
/// that reach down to it.
template <filter::ColliderPairFilter F>
class GridBroadPhase final : public ExecuteBroadPhase {
public:
    explicit GridBroadPhase(F filter) : filter(std::move(filter)) {}

    std::string debug_text() const override { return "GridBroadPhase { filter: " + filter.debug_text() + " }"; }
    std::string_view name() const override { return "Grid"; }
    spatial_acc::AccelerationStructureKind acceleration_structure_kind() const override {
        return spatial_acc::AccelerationStructureKind::Grid;
    }

    void lay_out(SolveContext& ctx) const override { lay_out_grid(ctx); }

    void solve(SolveContext& ctx) const override {
        const auto& colliders = ctx.querier.colliders;
        const std::span<const filter::CollisionMasks> table = colliders.masks;
        const std::uint64_t n = colliders.len();
        // A false result skips only the grid pass and its count; the plane pass below still runs,
        // since a single finite box can meet a plane.
        if (lay_out_grid(ctx)) {
            ctx.acceleration.grid.for_each_pair(
                [&](const spatial_acc::grid::GridMember& a, const spatial_acc::grid::GridMember& b) {
                    if (filter.accept_pair(table, a.id, b.id)) ctx.output.push_back(OrderedPair::from({a.id, b.id}));
                });
            // Counted before the plane pass: from an empty output, 5 grid pairs and 2 plane pairs
            // record 5.
            tarquen_profiler::custom_metrics::enable::record_count("grid_pairs",
                                                                   static_cast<std::int64_t>(ctx.output.size()));
        }
        for (const std::uint64_t p : ctx.infinite_colliders) {
            const PlaneBound plane = plane_bound(ctx, p);
            for (std::uint64_t i = 0; i < n; ++i) {
                const Aabb3* box = finite_box(ctx.world_bounds.get(i));
                // The null test must come first because `reaches` takes the box by reference.
                if (box == nullptr || !plane.reaches(*box)) continue;
                if (filter.accept_pair(table, p, i)) ctx.output.push_back(OrderedPair::from({p, i}));
            }
        }
    }

    F filter;

private:
    /// Grids the finite world boxes; false when there are none to grid.
    static bool lay_out_grid(SolveContext& ctx) {
        const auto boxes = [&](std::uint64_t id) { return finite_box(ctx.world_bounds.get(id)); };
        // Ids are collider indices, so a grid member's id indexes the mask table directly.
        const auto ids = std::views::iota(std::uint64_t{0}, ctx.querier.colliders.len());
        const decltype(ids)* no_second_set = nullptr;
        return spatial_acc::grid::grid_build(ctx.acceleration.grid, ids, no_second_set, boxes);
    }
};

}  // namespace rararerud_broadphase::broad_phase

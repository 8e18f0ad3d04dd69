#pragma once

// The broad-phase algorithm interface and the context one solve receives.

#include "rararerud_broadphase/broad_phase/world_bound_cache.hpp"
#include "rararerud_broadphase/interface/collider.hpp"
#include "rararerud_broadphase/interface/node.hpp"
#include "rararerud_broadphase/spatial_acc/acceleration.hpp"

#include "rararerud_core/utils/ordered_pair.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararerud_broadphase::broad_phase {

using rararerud_core::utils::OrderedPair;

/// The scene as one step's broad phase sees it.
struct BroadPhaseSceneQuerier {
    interface::node::LinkQuerier nodes;
    interface::collider::ColliderQuerier colliders;
};

struct SolveContext {
    /// The scene's up axis: 0 x, 1 y, 2 z.
    std::uint64_t up_axis;
    const BroadPhaseSceneQuerier& querier;
    std::span<const std::uint64_t> infinite_colliders;
    vorrik_utils::mem::ObjectPools& pools;
    spatial_acc::AccelerationStructure& acceleration;
    ColliderWorldBoundCache& world_bounds;
    const spatial_acc::bvh::RootColliderGrid& root_grid;
    std::vector<OrderedPair>& output;
};

/// A broad-phase algorithm, shared read-only by every world of a model.
class ExecuteBroadPhase {
public:
    virtual ~ExecuteBroadPhase() = default;

    /// The algorithm's type name and its filter.
    virtual std::string debug_text() const = 0;
    /// "Bvh", "Grid" or "BruteForce".
    virtual std::string_view name() const = 0;
    virtual spatial_acc::AccelerationStructureKind acceleration_structure_kind() const = 0;
    /// Appends this step's candidate pairs to the context's output list.
    virtual void solve(SolveContext& ctx) const = 0;
    /// Lays the acceleration structure out over the world bounds as `solve`
    /// does, looking for no pairs.
    virtual void lay_out(SolveContext& ctx) const = 0;

    /// Resets the acceleration structure, refreshes the world bounds, empties
    /// the output and solves, under the "broad_phase" profiling scope.
    void execute(SolveContext& ctx) const;
    /// The same for a step that tests no pairs (contacts off): the bounds and
    /// the acceleration structure, which ray queries read, without the pairs.
    void refresh(SolveContext& ctx) const;

protected:
    ExecuteBroadPhase() = default;
    ExecuteBroadPhase(const ExecuteBroadPhase&) = default;
    ExecuteBroadPhase& operator=(const ExecuteBroadPhase&) = default;
};

}  // namespace rararerud_broadphase::broad_phase

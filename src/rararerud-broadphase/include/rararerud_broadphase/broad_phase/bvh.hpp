#pragma once

// The BVH broad phase: the link tree is the hierarchy. Node boxes are
// refitted from the colliders' world boxes each solve; the tree is walked
// with explicit work lists, pruned by box overlap and the traversal filter;
// world-link colliders are found through their grid, and infinite colliders
// are tested against the tree in a separate plane pass.

#include "rararerud_broadphase/broad_phase/bvh_filter.hpp"
#include "rararerud_broadphase/broad_phase/execute.hpp"
#include "rararerud_broadphase/broad_phase/filter.hpp"

#include <string>

namespace rararerud_broadphase::broad_phase::bvh {

template <class F>
class BvhBroadPhase final : public ExecuteBroadPhase {
public:
    explicit BvhBroadPhase(F filter) : filter(std::move(filter)) {}

    std::string debug_text() const override { return "BvhBroadPhase { filter: " + filter.debug_text() + " }"; }
    std::string_view name() const override { return "Bvh"; }
    spatial_acc::AccelerationStructureKind acceleration_structure_kind() const override {
        return spatial_acc::AccelerationStructureKind::Bvh;
    }
    void solve(SolveContext& ctx) const override;
    void lay_out(SolveContext& ctx) const override;

    F filter;
};

/// The variants a compiled model carries.
using MaskOnlyBvh = BvhBroadPhase<BvhFilterSet<TraversalFilters<BvhCollisionMaskFilter>, filter::CollisionMaskPairFilter>>;
using MaskIgnoreBvh = BvhBroadPhase<BvhFilterSet<
    TraversalFilters<BvhCollisionMaskFilter>, filter::PairFilters<filter::CollisionMaskPairFilter, filter::CollisionIgnorePairFilter>>>;
using SelfMaskBvh = BvhBroadPhase<
    BvhFilterSet<TraversalFilters<BvhDisableSelfCollisionFilter, BvhCollisionMaskFilter>,
                 filter::PairFilters<filter::DisableSelfCollisionPairFilter, filter::CollisionMaskPairFilter>>>;
using FullBvh =
    BvhBroadPhase<BvhFilterSet<TraversalFilters<BvhDisableSelfCollisionFilter, BvhCollisionMaskFilter>, filter::FullPairFilter>>;

extern template class BvhBroadPhase<BvhFilterSet<TraversalFilters<BvhCollisionMaskFilter>, filter::CollisionMaskPairFilter>>;
extern template class BvhBroadPhase<BvhFilterSet<
    TraversalFilters<BvhCollisionMaskFilter>, filter::PairFilters<filter::CollisionMaskPairFilter, filter::CollisionIgnorePairFilter>>>;
extern template class BvhBroadPhase<
    BvhFilterSet<TraversalFilters<BvhDisableSelfCollisionFilter, BvhCollisionMaskFilter>,
                 filter::PairFilters<filter::DisableSelfCollisionPairFilter, filter::CollisionMaskPairFilter>>>;
extern template class BvhBroadPhase<
    BvhFilterSet<TraversalFilters<BvhDisableSelfCollisionFilter, BvhCollisionMaskFilter>, filter::FullPairFilter>>;

}  // namespace rararerud_broadphase::broad_phase::bvh

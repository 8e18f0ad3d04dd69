/*
 * Instantiates the BVH broad phase for four pairings of traversal filters with pair filters; the
 * collision mask is among the traversal filters in all four.
 */
#include "rararerud_broadphase/broad_phase/bvh_solve.hpp"

namespace rararerud_broadphase::broad_phase::bvh {

template class BvhBroadPhase<BvhFilterSet<TraversalFilters<BvhCollisionMaskFilter>, filter::CollisionMaskPairFilter>>;
// Ignoring collider pairs changes only the pair filters; the tree is walked with the same mask
// filter as in the set above.
template class BvhBroadPhase<BvhFilterSet<
    TraversalFilters<BvhCollisionMaskFilter>, filter::PairFilters<filter::CollisionMaskPairFilter, filter::CollisionIgnorePairFilter>>>;
template class BvhBroadPhase<
    BvhFilterSet<TraversalFilters<BvhDisableSelfCollisionFilter, BvhCollisionMaskFilter>,
                 filter::PairFilters<filter::DisableSelfCollisionPairFilter, filter::CollisionMaskPairFilter>>>;
template class BvhBroadPhase<BvhFilterSet<TraversalFilters<BvhDisableSelfCollisionFilter, BvhCollisionMaskFilter>, filter::FullPairFilter>>;

}  // namespace rararerud_broadphase::broad_phase::bvh

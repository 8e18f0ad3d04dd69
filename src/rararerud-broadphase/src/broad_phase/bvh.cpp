#include "rararerud_broadphase/broad_phase/bvh_solve.hpp"

namespace rararerud_broadphase::broad_phase::bvh {

template class BvhBroadPhase<BvhFilterSet<filter::AllPairs, filter::CollisionMaskPairFilter>>;
template class BvhBroadPhase<BvhFilterSet<
    filter::AllPairs, filter::PairFilters<filter::CollisionMaskPairFilter, filter::CollisionIgnorePairFilter>>>;
template class BvhBroadPhase<
    BvhFilterSet<TraversalFilters<BvhDisableSelfCollisionFilter>,
                 filter::PairFilters<filter::DisableSelfCollisionPairFilter, filter::CollisionMaskPairFilter>>>;
template class BvhBroadPhase<BvhFilterSet<TraversalFilters<BvhDisableSelfCollisionFilter>, filter::FullPairFilter>>;

}  // namespace rararerud_broadphase::broad_phase::bvh

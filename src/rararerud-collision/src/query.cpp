/*
 * Runs the narrow phase on a caller's own pairs and link transforms and sums up the outcome. The
 * contact records stay in `contacts_`, while the returned result carries only counts, a flag and
 * the first pair.
 */
#include "rararerud_collision/query.hpp"

#include "rararerud_collision/low/model.hpp"

#include "rararerud_core/model/scene.hpp"
#include "rararerud_hl/model/apparent.hpp"
#include "rararerud_core/query.hpp"

namespace rararerud_collision::query {

NarrowPhaseResult NarrowPhaseQuery::compute(
    const rararerud_core::anyset::AnySet<rararerud_core::plugin::Module>& model,
    std::span<const tarquen_math::spatial::transform::PluckerTransform> transforms,
    std::span<const rararerud_core::utils::OrderedPair> pairs, const rararerud_hl::model::collider::GeomSizes* sizes) {
    const auto& [scene, complex, collision] =
        rararerud_core::query::query<const rararerud_core::model::scene::LowPhyScene,
                                     const low::model::ComplexLowCollisionShapes,
                                     const low::model::CollisionOptions>(model);
    // Stays empty without `sizes`; the `ApparentModel` is looked up only when per-geometry sizes
    // need each collider's owner.
    std::span<const std::uint64_t> geometries;
    if (sizes) geometries = model.get<rararerud_hl::model::apparent::ApparentModel>().low_collider_owner;
    detector_.execute(pairs, {scene, transforms, complex, collision, geometries, sizes}, contacts_.set);
    const auto& records = contacts_.set.contacts;
    NarrowPhaseResult result;
    result.num_contacts = records.size();
    result.num_pairs = pairs.size();
    result.no_collision = records.empty();
    // Without a record there is no first pair to read, so `first_pair` keeps its default and
    // `no_collision` tells the caller to ignore it.
    if (!records.empty()) {
        result.first_pair = rararerud_core::utils::OrderedPair::from({records[0].collider_a, records[0].collider_b});
    }
    return result;
}

void NarrowPhaseQuery::clear() {
    detector_.batches.clear();
    detector_.pairs.clear();
    contacts_.set.clear_contacts();
}

}  // namespace rararerud_collision::query

#pragma once

// The narrow phase on demand: a caller's collider pairs at caller-given link
// transforms, without a world, as a motion planner tests a configuration.

#include "rararerud_collision/low/data.hpp"
#include "rararerud_collision/low/detect.hpp"

#include "rararerud_core/anyset.hpp"
#include "rararerud_core/plugin.hpp"
#include "rararerud_core/utils/ordered_pair.hpp"
#include "tarquen_math/spatial/transform.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace rararerud_collision::query {

/// What the narrow-phase query found among the candidate pairs.
struct NarrowPhaseResult {
    /// The colliders of the first contact, when there is one.
    std::optional<rararerud_core::utils::OrderedPair> first_pair;
    std::uint64_t num_contacts = 0;
    std::uint64_t num_pairs = 0;
    bool no_collision = true;

    friend bool operator==(const NarrowPhaseResult&, const NarrowPhaseResult&) = default;
};

/// Used by one thread at a time; keeps its detector and contacts between
/// calls so that their storage is reused.
class NarrowPhaseQuery {
public:
    /// The contacts of `pairs`, in their order, with every collider's owner
    /// at its entry of `transforms` (links, then mocap bodies, as
    /// `GlobalTransforms`) and every collider at its own size, or at its
    /// geometry's entry of `sizes` when given (geometries found through the
    /// model's `ApparentModel`). Reads the model's `LowPhyScene`,
    /// `ComplexLowCollisionShapes` and `CollisionOptions`; forgets the
    /// previous call's contacts.
    NarrowPhaseResult compute(const rararerud_core::anyset::AnySet<rararerud_core::plugin::Module>& model,
                              std::span<const tarquen_math::spatial::transform::PluckerTransform> transforms,
                              std::span<const rararerud_core::utils::OrderedPair> pairs,
                              const rararerud_hl::model::collider::GeomSizes* sizes = nullptr);

    /// Empties the detector and the contacts, keeping their storage.
    void clear();

    /// The contacts of the last `compute`.
    const low::data::ContactSet& contacts() const { return contacts_.set; }

private:
    low::detect::CollisionDetector detector_;
    low::data::ContactData contacts_;
};

}  // namespace rararerud_collision::query

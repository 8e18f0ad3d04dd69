#pragma once

// The candidates of one SDF pair: near-duplicates merged as they arrive, then
// pruned to the deepest contact, those not far behind its plane, and the ones
// spread widest around it.

#include "phys_collision/collision_tasks/pairs.hpp"
#include "phys_collision/collision_tasks/sdf_pair_config.hpp"
#include "phys_collision/collision_tasks/sdf_pair_tester/contact_candidate.hpp"
#include "phys_collision/concave_manifold.hpp"

#include <vector>

namespace phys_collision::collision_tasks::sdf_pair_tester {

/// Keeps its memory from pair to pair.
class SdfContactSetBuilder {
public:
    /// Appends `candidate`, unless an earlier one lies within the merge
    /// distance on both surfaces with an aligned normal: that one then keeps
    /// the deeper of the two.
    void push(const SdfContactCandidate& candidate, const SdfPairConfig& config);

    /// At most `max_contacts` (and four) of the candidates as the pair's
    /// manifold in the caller's order; leaves the builder empty.
    ConcaveManifold into_manifold(const SdfPair& record, const SdfPairConfig& config);

    const std::vector<SdfContactCandidate>& candidates() const { return candidates_; }

private:
    std::vector<SdfContactCandidate> candidates_;
};

/// The same contact for the opposite shape order: offset and normal reversed,
/// the point moved to the other surface and taken from the other origin.
ConcaveContact flip_sdf_contact(const ConcaveContact& contact);

}  // namespace phys_collision::collision_tasks::sdf_pair_tester

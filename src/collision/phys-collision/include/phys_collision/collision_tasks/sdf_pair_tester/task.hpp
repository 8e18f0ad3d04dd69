#pragma once

// The SDF batch: every pair of an SDF shape with an SDF shape, sphere, cuboid,
// capsule or cylinder. Both shapes are taken as fields; Halton seeds over the
// box where the surfaces can touch descend to the deepest mutual
// penetration, and the contacts found are merged and pruned to at most four.
// Pairs with contacts reach the callback as a concave manifold.

#include "phys_collision/collision_tasks/pairs.hpp"
#include "phys_collision/collision_tasks/reduction.hpp"
#include "phys_collision/collision_tasks/sdf_pair_config.hpp"
#include "phys_collision/collision_tasks/sdf_pair_tester/contact_set.hpp"

#include "phys_geom/aabb3.hpp"

#include <span>

namespace phys_collision::shapes {
class ShapeContainer;
}

namespace phys_collision::collision_tasks::sdf_pair_tester {

/// The point of Halton index `index` (bases 2, 3, 5) in `box`.
Eigen::Vector3f halton_point(std::uint64_t index, const phys_geom::aabb3::Aabb3& box);

class SdfPairTask {
public:
    /// Tests the records in order. A pair that cannot be tested (unusable
    /// shape, unknown SDF id, field failures) only loses contacts. Without a
    /// container the run stops with a `Panic`.
    void execute_batch(std::span<const SdfPair> records, BatchesReductionContext& context, CollisionCallBack& callback,
                       const shapes::ShapeContainer* container, const SdfPairConfig& config);

private:
    ConcaveManifold test_pair(const SdfPair& record, const shapes::ShapeContainer& container,
                              const SdfPairConfig& config);

    SdfContactSetBuilder contacts_;
};

}  // namespace phys_collision::collision_tasks::sdf_pair_tester

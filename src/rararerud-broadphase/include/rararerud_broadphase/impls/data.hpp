#pragma once

// Per-thread broad-phase scratch: the workspace (size-override caches,
// acceleration structure, world bounds) and the step's candidate pairs.
// Both are also what the report stage copies into a world's state.

#include "rararerud_broadphase/broad_phase/world_bound_cache.hpp"
#include "rararerud_broadphase/spatial_acc/acceleration.hpp"
#include "rararerud_broadphase/spatial_acc/bvh.hpp"

#include "rararerud_core/utils/ordered_pair.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace rararerud_core::model {
class Model;
}

namespace rararerud_broadphase::impls::data {

using broad_phase::Aabb3;

/// Which per-world sizes a set of bounds was computed from: the identity of
/// a world's `GeomSizes` and its generation. Bounds computed from the
/// model's own sizes have no key.
struct SizesKey {
    std::uint64_t identity = 0;
    std::uint64_t generation = 0;

    friend bool operator==(const SizesKey&, const SizesKey&) = default;
};

/// The model's size-dependent lists, recomputed for a world with its own sizes.
struct OverriddenBoundCache {
    /// The sizes the cache was computed from; none before the first computation.
    std::optional<SizesKey> generation;
    spatial_acc::bvh::RootColliderGrid root_collider_grid;
    std::vector<broad_phase::ColliderLocalBound> collider_local_bounds;
    std::vector<std::optional<Aabb3>> node_local_aabbs;
};

struct BroadPhaseWorkspace {
    OverriddenBoundCache overridden;
    spatial_acc::AccelerationStructure acceleration;
    broad_phase::ColliderWorldBoundCache world_bounds;
    /// The sizes the world bounds' kept world-link entries were computed from.
    std::optional<SizesKey> world_bounds_sizes;

    /// Empties every part, keeping storage (the acceleration kind stays).
    void reset();
    void prepare_for_model(const rararerud_core::model::Model&) { reset(); }
};

/// This step's candidate collider pairs, each once, smaller index first.
struct BroadPhasePairs {
    std::vector<rararerud_core::utils::OrderedPair> pairs;
};

}  // namespace rararerud_broadphase::impls::data

#pragma once

#include "rararerud_broadphase/interface/collider.hpp"
#include "rararerud_broadphase/interface/node.hpp"

#include <cstdint>
#include <vector>

namespace rararerud_broadphase::broad_phase {

/// One world bound per collider, indexed by collider. World-link colliders
/// never move, so their entries are computed only when the cache is rebuilt.
struct ColliderWorldBoundCache {
    std::vector<ColliderWorldBound> collider_world_aabbs;

    /// Rebuilds every entry when the length differs from the collider count,
    /// else refreshes the entries of colliders not on the world link.
    void update(const interface::collider::ColliderQuerier& colliders, const interface::node::LinkQuerier& poses);

    /// Entry `i`; "Collider index {} out of bounds for collider_world_aabbs with length {}" beyond the list.
    const ColliderWorldBound& get(std::uint64_t i) const {
        if (i >= collider_world_aabbs.size()) out_of_bounds(i);
        return collider_world_aabbs[i];
    }

    void clear() { collider_world_aabbs.clear(); }

private:
    [[noreturn]] void out_of_bounds(std::uint64_t i) const;
};

}  // namespace rararerud_broadphase::broad_phase

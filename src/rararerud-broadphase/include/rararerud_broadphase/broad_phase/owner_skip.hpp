#pragma once

#include "rararerud_core/model/scene.hpp"

#include <cstdint>
#include <optional>

namespace rararerud_broadphase::broad_phase {

/// What the owner rules read of one collider, so that a collider in many
/// pairs walks up its links once.
struct ColliderOwner {
    bool mocap = false;
    /// The mocap body or link owning the collider.
    std::uint64_t index = 0;
    /// On a link other than the world, the nearest non-virtual proper ancestor of that link.
    std::optional<std::uint64_t> above;
};

/// The owner of collider `c`.
ColliderOwner collider_owner(const rararerud_core::model::scene::LowPhyScene& scene, std::uint64_t c);

/// Whether colliders `a` and `b` never make contacts because of their
/// owners: both on one link; a mocap body against a mocap body or the world
/// link; or, both on links other than the world, one link is the nearest
/// non-virtual proper ancestor of the other (whichever comes first in the pair).
inline bool is_owner_pair_skipped(const ColliderOwner& a, const ColliderOwner& b) {
    const bool world_a = !a.mocap && a.index == 0;
    const bool world_b = !b.mocap && b.index == 0;
    if ((a.mocap && (b.mocap || world_b)) || (b.mocap && world_a)) return true;
    if (a.mocap || b.mocap) return false;
    if (a.index == b.index) return true;
    if (world_a || world_b) return false;
    return b.above == a.index || a.above == b.index;
}

/// The same for colliders `a` and `b` of `scene`.
bool is_owner_pair_skipped(const rararerud_core::model::scene::LowPhyScene& scene, std::uint64_t a, std::uint64_t b);

}  // namespace rararerud_broadphase::broad_phase

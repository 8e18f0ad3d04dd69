#pragma once

#include "rararerud_core/model/scene.hpp"

#include <cstdint>

namespace rararerud_broadphase::broad_phase {

/// Whether colliders `a` and `b` never make contacts because of their
/// owners: both on one link; a mocap body against a mocap body or the world
/// link; or, both on links other than the world, one link is the nearest
/// non-virtual proper ancestor of the other (whichever comes first in the pair).
bool is_owner_pair_skipped(const rararerud_core::model::scene::LowPhyScene& scene, std::uint64_t a, std::uint64_t b);

}  // namespace rararerud_broadphase::broad_phase

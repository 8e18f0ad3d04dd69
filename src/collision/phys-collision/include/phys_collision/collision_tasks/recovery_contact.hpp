#pragma once

// The recovery contact of the triangle testers: a shape sunk through a
// terrain facet gets one contact pushing it back out along the facet normal,
// under one feature id whichever tester wrote it.

#include "phys_collision/collision_tasks/manifold_wide.hpp"

#include <cstdint>

namespace phys_collision::collision_tasks {

inline constexpr std::uint32_t kRecoveryFeatureId = 0x100;

/// Makes slot 0 of the lanes in `deep` the recovery contact (its id, its
/// flag) and drops their other slots; the caller writes its point and depth.
inline void mark_recovery_contact(Convex4ContactManifoldWide& out, lanes::Mask4 deep) {
    out.feature_ids[0] = lanes::select(deep, lanes::U32x4::splat(kRecoveryFeatureId), out.feature_ids[0]);
    out.flags[0] = out.flags[0] | deep;
    for (std::size_t slot = 1; slot < 4; ++slot) out.flags[slot] = and_not(out.flags[slot], deep);
}

}  // namespace phys_collision::collision_tasks

#pragma once

// The lane-count guard the cylinder and hull testers run first.

#include "phys_collision/collision_tasks/pair_wide.hpp"

#include "vorrik_utils/error.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace phys_collision::collision_tasks {

/// Panics unless the pair count fits a signed 32-bit count.
inline void require_pair_count_in_range(const PairWideView& pair) {
    if (pair.pair_count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        vorrik_utils::panic("pair_count must in range");
    }
}

}  // namespace phys_collision::collision_tasks

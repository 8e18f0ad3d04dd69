#pragma once

#include <cstdint>

namespace rararerud_core::solver {

/// The zone of a contact's friction cone, also the state of a plain
/// unilateral row (0 clamped at a bound, 1 inside its bounds).
enum class ConeZone : std::uint8_t { inactive = 0, quadratic = 1, cone = 2 };

}  // namespace rararerud_core::solver

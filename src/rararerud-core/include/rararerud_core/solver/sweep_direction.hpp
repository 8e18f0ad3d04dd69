#pragma once

// Which way a projected Gauss-Seidel sweep over the contact and limit rows
// runs. Swept in build order only, every sweep carried the rows' changes the
// same way through a stack of bodies, and the few sweeps the tolerance ends
// a resting step after left ten stacked boxes swaying by micrometres per
// second, which walked them up to 65 µm in 10 s at 10 ms steps; every second
// sweep now runs back from the last row.

#include "rararerud_core/solver/types.hpp"

#include <cstdint>

namespace rararerud_core::solver {

/// Sweeps after which the alternating sweeps repeat their order.
inline constexpr std::uint32_t kAlternatingPeriod = 2;

/// Sweeps after which `type`'s sweeps over the contact and limit rows repeat
/// their order: PGS alternates, the over-relaxed sweeps run one way.
constexpr std::uint32_t sweep_period(SolverType type) { return type == SolverType::PGS ? kAlternatingPeriod : 1; }

/// Whether sweep `sweep` of a solve (0 for the first) runs from the last row to the first.
constexpr bool runs_backward(std::uint64_t sweep) { return sweep % kAlternatingPeriod == 1; }

}  // namespace rararerud_core::solver

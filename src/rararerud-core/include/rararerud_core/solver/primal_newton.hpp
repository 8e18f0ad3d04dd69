#pragma once

// Solver type 3 (Newton): finds an island's velocity after the step and its
// row impulses by minimising one convex cost over the generalised velocities
// (kinetic term, quadratic equality rows, box-clamped unilateral rows and
// elliptic friction cones) with exact Hessians and a backtracking line
// search.

#include "rararerud_core/solver/types.hpp"

#include <cstdint>

namespace rararerud_core::solver {

/// The island task's storage flag: 1 selects the sparse back end, every
/// other value the dense one.
inline constexpr std::uint8_t kPrimalNewtonSparse = 1;

IslandSolverOutput solve_primal_newton(ImpulseDynamicSystem& system, std::uint8_t backend);

}  // namespace rararerud_core::solver

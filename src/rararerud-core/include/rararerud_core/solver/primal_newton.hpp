#pragma once

// Solver type 3 (Newton): finds an island's velocity after the step and its
// row impulses by minimising one convex cost over the generalised velocities
// (kinetic term, quadratic equality rows, box-clamped unilateral rows and
// elliptic friction cones) with exact Hessians and a backtracking line
// search.

#include "rararerud_core/solver/types.hpp"

#include <cstdint>

namespace rararerud_core::solver {

/// `backend` is the island task's storage flag (1 sparse, any other value
/// dense); this build serves both with the dense Newton loop.
IslandSolverOutput solve_primal_newton(ImpulseDynamicSystem& system, std::uint8_t backend);

}  // namespace rararerud_core::solver

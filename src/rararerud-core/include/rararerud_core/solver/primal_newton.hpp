#pragma once

// Solver type 3 (Newton): finds an island's velocity after the step and its
// row impulses by minimising one convex cost over the generalised velocities
// (kinetic term, quadratic equality rows, box-clamped unilateral rows and
// elliptic friction cones) with exact Hessians and a backtracking line
// search.
//
// Symbols as in dense.hpp (M~, v_f, J_e, J_u, v_entry the velocity at the
// start of the step); per row i the residual s_i = J_i v + b_i and the weight
// D_i (constraint_model.hpp). The cost over the island's velocity v
//   C(v) = 1/2 (v - v_f)^T M~ (v - v_f)          kinetic term K
//        + sum over equality rows  1/2 D_i s_i^2
//        + sum over plain unilateral rows  box(s_i)   (constraint_model.hpp)
//        + sum over contacts  cone(r)                 (cone.hpp)
// is convex and once differentiable; its minimiser is the velocity after the
// step, and lambda_i = -dC/ds_i are the row impulses. From v = v_f:
//   g = M~ (v - v_f) - J^T lambda                 gradient
//   H = M~ + J^T B J                              B: row curvatures and cone blocks
//   solve H d = -g (Cholesky); stop when max |d| < tolerance
//   line search alpha = 1, 1/2, .. down to 1e-6: accept the first with
//   C(v + alpha d) - C(v) <= 1e-4 alpha g^T d, the change formed along the
//   ray (line_search.hpp), then v <- v + alpha d.
// Along the ray K(alpha) = K + alpha d^T M~ (v - v_f) + 1/2 alpha^2 d^T M~ d
// (kinetic_slope, kinetic_curvature in primal_newton.cpp).
// Afterwards acceleration = (v - v_entry) / dt; both row families report the
// accepted steps and the last max |d| computed.

#include "rararerud_core/solver/types.hpp"

#include <cstdint>

namespace rararerud_core::solver {

/// The island task's storage flag: 1 selects the sparse back end, every
/// other value the dense one.
inline constexpr std::uint8_t kPrimalNewtonSparse = 1;

IslandSolverOutput solve_primal_newton(ImpulseDynamicSystem& system, std::uint8_t backend);

}  // namespace rararerud_core::solver

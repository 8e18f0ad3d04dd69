#pragma once

// The dense back end of PGS, PVSOR and PSOR: builds the island's Delassus
// matrices, eliminates the equality rows from the unilateral problem by a
// Schur complement, iterates the unilateral impulses and then the equality
// impulses.
//
// Symbols (n DOFs, n_e equality rows, n_u unilateral rows; the working
// matrix of dense.cpp holding each one on the right):
//   v         velocity at the start of the step
//   a, f, c   explicit accelerations, explicit forces, bias force
//   M, M~     island mass matrix, and damped: M~ = M + dt diag(d_j M_jj)
//             + dt sum_k c_k j_k j_k^T (joint damping d_j, generalised
//             damping terms c_k, j_k; see common.hpp)
//   v_f       M~^-1 (M (v + dt a) + dt (f - c)), the free velocity    v_free
//   L         the factor of M~ = L^T L along each block's elimination tree;
//             M~ is never inverted
//   J_e, J_u  equality and unilateral Jacobians (compressed rows)
//   Y_e, Y_u  J_e L^-1, J_u L^-1 (first half of a solve per row)      eq_half, uni_half
//   D_ee      J_e M~^-1 J_e^T = Y_e Y_e^T, its diagonal regularised:  eq_delassus
//             D_ii <- D_ii inv_eff_mass_scale_i + inv_eff_mass_add_i
//   D_uu      Y_u Y_u^T
//   D_ue      Y_u Y_e^T                                              coupling
//   e_e, e_u  equality and unilateral `position_error` (on unilateral rows
//             the velocity bias)
//   beta      unilateral `bounciness`
//
// Unilateral problem, the equality rows eliminated by a Schur complement:
//   b_e = J_e v_f + e_e                                              eq_rhs
//   A   = D_uu - D_ue D_ee^-1 D_ue^T (D_uu alone without equality     schur_complement
//         rows), its diagonal then regularised like D_ee's
//   b_u = J_u v_f - D_ue (D_ee^-1 b_e) + e_u + beta * (J_u v)         uni_rhs
//         (* entry by entry)
//   with D_ee^-1 in eq_delassus_inverse (inverted from the copy
//   eq_delassus_work), D_ue D_ee^-1 in coupling_eq_inverse, D_ee^-1 b_e in
//   eq_inverse_rhs and J_u v in uni_entry_velocity.
//   Find lambda_u with A lambda_u + b_u = 0 on every row strictly inside its
//   bounds: [lambda_lower_bound, lambda_upper_bound] on a Normal row,
//   +-friction * lambda_normal on a CoulombTangent row (projected PGS, PVSOR
//   or PSOR sweeps).
// Equality problem with lambda_u fixed (Gauss-Seidel, unbounded):
//   D_ee lambda_e + J_e v_f + e_e + Y_e (Y_u^T lambda_u) = 0,  Y_u^T lambda_u
//   in half_impulse.
// New velocity v_f + L^-1 (Y_u^T lambda_u + Y_e^T lambda_e), that is
// v_f + M~^-1 (J_u^T lambda_u + J_e^T lambda_e); acceleration = (new v - v)
// / dt. Per-row tolerances: tolerance / (largest |entry| of the row) of A
// before its regularisation, and of the regularised D_ee.

#include "rararerud_core/solver/types.hpp"

#include <Eigen/Core>

#include <span>

namespace rararerud_core::solver {

IslandSolverOutput solve_dense(ImpulseDynamicSystem& system);

/// out_i = tolerance / (largest |entry| of column i); NaN entries skipped.
void compute_tol0(const Eigen::Ref<const Eigen::MatrixXf>& matrix, std::span<float> out, float tolerance);

}  // namespace rararerud_core::solver

#pragma once

// The sparse back end of the primal Newton solver: the same cost as the
// dense loop, with the Hessian in the sparse storage of the workspace and a
// line search that judges trials by the change of the cost along the step
// (line_search.hpp) and evaluates a passing trial point directly. Cost,
// gradient and Hessian as in primal_newton.hpp; in the workspace
// `velocity_residual` is v - v_f, `gradient` g, `step` d, `hessian_values`
// the lower triangle of H in the pattern's slots, `trial_velocity`
// v + alpha d, `mass_step` M~ d, `evaluation` the residuals at v and the
// step rates J d.

#include "rararerud_core/solver/constraint_model.hpp"
#include "rararerud_core/solver/sparse_workspace.hpp"

#include <cstdint>
#include <span>

namespace rararerud_core::solver {

struct SparsePrimalResult {
    std::uint64_t iterations = 0;
    /// +infinity when no step was computed.
    float last_step_norm = 0.0f;
    bool converged = false;
};

/// Cost at v; leaves v - v_f, the gradient, the Hessian values, the row
/// impulses and the row residuals J v + b (`evaluation`, marked ready when
/// every row was visited) in the workspace.
float evaluate_sparse_full(const algebra_sparse::DiagonalBlockMatrixView& mass, std::span<const float> v_free,
                           std::span<const float> v, const EqualityConstraintsView& equality,
                           const UnilateralConstraintsView& unilateral, const ConstraintModel& model,
                           SparseWorkspace& workspace);

/// Expects `prepare_effective_mass` with the same key just before. The
/// iterations start at `start` (n entries); the final iterate goes to
/// `velocity` (n entries), the row impulses to the two force slices.
SparsePrimalResult solve_primal_system_sparse(std::span<const float> v_free, std::span<const float> start,
                                              const EqualityConstraintsView& equality,
                                              const UnilateralConstraintsView& unilateral, const ConstraintModel& model,
                                              std::uint64_t max_iterations, float tolerance, SparseWorkspacePool& pool,
                                              std::span<float> velocity, std::span<float> equality_forces,
                                              std::span<float> unilateral_forces);

}  // namespace rararerud_core::solver

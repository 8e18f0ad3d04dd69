/*
 * Allocates the dense Newton solver's buffers and keeps them for reuse, matched by the degree of
 * freedom count and the two row counts. A request first looks for a workspace of exactly those
 * sizes; failing that, it estimates the bytes, makes room and builds one. A reused workspace keeps
 * the values of its last solve, so the solver refills the mass and resets the validity flags each
 * time.
 */
#include "rararerud_core/solver/primal_workspace.hpp"

#include <vorrik_utils/check.hpp>

namespace rararerud_core::solver {
namespace check = vorrik_utils::check;

CachedPrimalWorkspace::CachedPrimalWorkspace(std::size_t n, std::size_t num_equality, std::size_t num_unilateral) {
    const auto dofs = Eigen::Index(n);
    mass.setZero(dofs, dofs);
    velocity.setZero(dofs);
    gradient.setZero(dofs);
    hessian.setZero(dofs, dofs);
    step.setZero(dofs);
    velocity_residual.setZero(dofs);
    momentum_residual.setZero(dofs);
    mass_step.setZero(dofs);
    equality_forces.assign(num_equality, 0.0f);
    unilateral_forces.assign(num_unilateral, 0.0f);
    row_curvature.assign(num_unilateral, 0.0f);
    assembled_curvature.assign(num_unilateral, 0.0f);
    row_zones.assign(num_unilateral, ConeZone::inactive);
    assembled_zones.assign(num_unilateral, ConeZone::inactive);
    cone_blocks.assign(num_unilateral, {});
    evaluation.resize(num_equality, num_unilateral);
    contact_scratch.resize(n);
    // The byte estimate and the Newton loop's reuse of accepted trials test this same threshold,
    // so the three must change together.
    if (n >= kFactorCacheMinDofs) {
        factored_hessian.setZero(dofs, dofs);
        factor.setZero(dofs, dofs);
    }
}

// With n = 10, no equality rows and 3 unilateral rows, below the cache threshold, floats is 200 +
// 60 + 3 = 263 and the total 1052 + 30 + 432 + 24 + 570 = 2108 bytes.
std::uint64_t workspace_byte_estimate(std::uint64_t n, std::uint64_t num_equality, std::uint64_t num_unilateral) {
    const std::uint64_t n2 = sat_mul(n, n);
    std::uint64_t floats = sat_add(sat_add(sat_mul(2, n2), sat_mul(6, n)), sat_add(num_equality, num_unilateral));
    std::uint64_t total = sat_mul(4, floats);
    total = sat_add(total, sat_mul(10, num_unilateral));
    total = sat_add(total, sat_mul(144, num_unilateral));
    total = sat_add(total, sat_mul(8, sat_add(num_equality, num_unilateral)));
    total = sat_add(total, sat_mul(57, n));
    // Two more n by n float matrices, factored_hessian and factor, at 4 bytes an entry.
    if (n >= kFactorCacheMinDofs) total = sat_add(total, sat_mul(8, n2));
    return total;
}

CachedPrimalWorkspace& PrimalWorkspacePool::workspace(std::size_t n, std::size_t num_equality,
                                                      std::size_t num_unilateral) {
    check::that(n > 0, "num_dof > 0");
    if (CachedPrimalWorkspace* found = find(n, num_equality, num_unilateral)) return *found;
    // Evicting before creating keeps the thread's peak within the pool's bound.
    const std::uint64_t bytes = workspace_byte_estimate(n, num_equality, num_unilateral);
    make_room(bytes);
    return insert(std::make_unique<CachedPrimalWorkspace>(n, num_equality, num_unilateral), n, num_equality,
                  num_unilateral, bytes);
}

}  // namespace rararerud_core::solver

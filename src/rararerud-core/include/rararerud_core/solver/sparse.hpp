#pragma once

// The sparse back end of PGS, PVSOR and PSOR: never forms J M^-1 J^T nor
// M^-1. It factors M = L^T L along each block's tree and works on u = L v,
// the velocity in the factor's coordinates, where row i's velocity is
// J_i v = Y_i . u and its response to an impulse is u <- u + Y_i delta, with
// the half-solved row Y_i = L^-T J_i^T: one half solve per row, which keeps
// J_i's pattern closed over its DOFs' ancestors, serves both (projected
// Gauss-Seidel in velocity form).
//
// M is the damped mass matrix M~ and u starts at u_f = L^-T p, the free
// velocity v_f = M~^-1 p in these coordinates (see dense.hpp), plus the warm
// start: u <- u_f + sum_i Y_i lambda_i, the Y_i of the equality and
// unilateral rows in eq_responses and uni_responses. Per row i:
//   A_ii = |Y_i|^2 (= J_i M~^-1 J_i^T)                     eq_diagonal, uni_diagonal
//   D_i  = A_ii inv_eff_mass_scale_i + inv_eff_mass_add_i  *_effective_diagonal
//   b_i  = position_error_i, plus bounciness_i (J_i v_entry) on unilateral
//          rows (velocity_bias), v_entry the velocity at the start of the step
//   u'   = (A_ii lambda_i - (Y_i . u + b_i)) / D_i          unrelaxed (Y_i . u: row_velocity)
//   lambda_i <- clamp(lambda_i + w (u' - lambda_i), bounds)
//   u    <- u + Y_i (new lambda_i - old lambda_i)
// and at the end v = L^-1 u. That is Gauss-Seidel on A lambda + J v_f + b = 0
// (A = J M^-1 J^T with its diagonal replaced by D) without ever forming A.
// Equality rows: w = 1, no bounds. Unilateral rows: w = 1 (PGS),
// `relaxation` (PSOR), 0.5 on Normal and 1 on CoulombTangent rows (PVSOR);
// bounds as in dense.hpp. Each sweep runs the equality rows, then the
// unilateral rows, the unilateral ones by `block_sweep` as on the dense back
// end; a family has converged when no impulse moved by more than
// tolerance / D_i (under PGS, `row_tolerance` of it) and its stop finds the
// impulses near their fixed point (sweep_schedule.hpp).

#include "rararerud_core/solver/common.hpp"
#include "rararerud_core/solver/normal_blocks.hpp"
#include "rararerud_core/solver/types.hpp"

#include <vorrik_utils/mem/object.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace rararerud_core::solver {

/// One cached response row: island-local columns, ascending, and values.
struct ResponseRow {
    std::span<const std::uint32_t> indices;
    std::span<const float> values;
};

/// The half-solved rows Y_i = L^-T J_i^T, one per constraint row, columns
/// ascending. Columns are island DOFs and offsets count entries, both held in
/// four bytes: a pile of boxes keeps one such row per contact row, as many as
/// its Jacobian.
struct ImpulseResponseCache {
    std::vector<std::uint32_t> row_offsets;
    std::vector<std::uint32_t> col_indices;
    std::vector<float> values;
    std::vector<float> block_scratch;

    ResponseRow row(std::size_t i) const {
        return {std::span(col_indices).subspan(row_offsets[i], row_offsets[i + 1] - row_offsets[i]),
                std::span(values).subspan(row_offsets[i], row_offsets[i + 1] - row_offsets[i])};
    }
};

struct PrecomputeWScratch {
    std::vector<float> eq_diagonal;
    std::vector<float> eq_effective_diagonal;
    std::vector<float> uni_diagonal;
    std::vector<float> uni_effective_diagonal;
    std::vector<float> velocity_bias;
    NormalBlocks blocks;
    /// Each block's k by k rows of A, row by row, blocks back to back.
    std::vector<float> block_matrices;
    /// Where block b's matrix starts in `block_matrices`.
    std::vector<std::size_t> block_entries;
};

/// Y_i for every row of `jacobian` and A_ii = |Y_i|^2 into `diagonal`, from
/// the damped mass matrix M~ = L^T L factored in `factored`.
vorrik_utils::mem::Guard<ImpulseResponseCache> build_impulse_response_cache(
    const algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix, FactoredInertia& factored,
    const algebra_sparse::CsrMatrixView& jacobian, std::span<float> diagonal, vorrik_utils::mem::ObjectPools& pool);

/// u += Y_r impulse[r] for every row whose impulse is not exactly 0.
void warm_start_apply(const ImpulseResponseCache& cache, std::span<const float> impulse, std::size_t num_rows,
                      std::span<float> u);

IslandSolverOutput solve_sparse(ImpulseDynamicSystem& system);

}  // namespace rararerud_core::solver

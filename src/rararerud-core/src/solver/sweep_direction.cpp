/*
 * Chooses how the constraint rows are swept, from the solver type and from whether a row ties
 * several mass blocks together.
 */
#include "rararerud_core/solver/sweep_direction.hpp"

#include <vorrik_utils/check.hpp>

namespace rararerud_core::solver {

namespace {

// The most DOFs of one body.
constexpr std::size_t kBodyDofs = 6;

}  // namespace

// Compares the block of each row's first column with those of its other columns and stops at the
// first mismatch; tangent and empty rows are skipped. With row_to_block {0, 0, 1}, columns {0, 1}
// don't couple but {1, 2} do.
bool couples_mass_groups(const UnilateralConstraintsView& uni, std::span<const std::size_t> row_to_block) {
    const algebra_sparse::CsrMatrixView& j = uni.jacobian;
    for (std::size_t r = 0; r < uni.num_rows(); ++r) {
        if (uni.tangent_friction[r].is_tangent()) continue;
        const std::size_t p0 = j.row_offsets[r], p1 = j.row_offsets[r + 1];
        if (p0 == p1) continue;
        vorrik_utils::check::matrix_index(j.col_indices[p0] < row_to_block.size());
        const std::size_t group = row_to_block[j.col_indices[p0]];
        for (std::size_t p = p0 + 1; p < p1; ++p) {
            vorrik_utils::check::matrix_index(j.col_indices[p] < row_to_block.size());
            if (row_to_block[j.col_indices[p]] != group) return true;
        }
    }
    return false;
}

SweepOrder sweep_order(SolverType type, const UnilateralConstraintsView& uni,
                       const algebra_sparse::DiagonalBlockMatrixViewMut& mass_matrix) {
    if (type != SolverType::PGS) return {};
    // Tested first, so the single-block case below is reached only when no examined row couples
    // blocks.
    if (couples_mass_groups(uni, mass_matrix.row_to_block)) return {kAlternatingPeriod, false};
    return {1, mass_matrix.num_blocks() == 1 && mass_matrix.dim() <= kBodyDofs};
}

}  // namespace rararerud_core::solver

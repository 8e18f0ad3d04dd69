#pragma once

// The buffers of one sparse Newton solve, kept per island shape in a
// per-thread pool (64 MiB, least recently used evicted first) so that the
// ordering and symbolic factor are reused from step to step; the copy of the
// island's damped mass matrix; the sparse Cholesky solve on the workspace.

#include "rararerud_core/solver/cone.hpp"
#include "rararerud_core/solver/sparse_pattern.hpp"
#include "rararerud_core/solver/workspace_pool.hpp"

#include <algebra_sparse/csr.hpp>
#include <algebra_sparse/diagonal_block.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace rararerud_core::solver {

/// The workspace's copy of the island's block-diagonal damped mass matrix.
struct EffectiveMassSnapshot {
    std::vector<float> values;
    std::vector<std::size_t> block_sizes;
    std::vector<std::size_t> block_row_offsets{0};
    std::vector<std::size_t> block_element_offsets{0};
    std::vector<std::size_t> row_to_block;

    algebra_sparse::DiagonalBlockMatrixView view() const {
        return {values, block_row_offsets, block_element_offsets, row_to_block};
    }
    /// Copies `mass`, rebuilding the structure lists only when the block sizes change.
    void assign(const algebra_sparse::DiagonalBlockMatrixView& mass);
};

/// y = M x, block by block, summed in column order.
void multiply_effective_mass(const algebra_sparse::DiagonalBlockMatrixView& mass, std::span<const float> x,
                             std::span<float> y);

struct SparseWorkspace {
    SparseWorkspace(std::size_t n, std::size_t num_equality, std::size_t num_unilateral);

    SparsePattern pattern;
    std::vector<float> gradient;
    std::vector<float> step;
    std::vector<float> solve_scratch;
    std::vector<float> trial_velocity;
    std::vector<float> velocity_residual;
    std::vector<float> mass_step;  // M~ d
    /// Residuals at the iterate and step rates, for the line search.
    PrimalConstraintEvaluationPlan evaluation;
    std::vector<float> equality_forces;
    std::vector<float> unilateral_forces;
    ContactHessianScratch contact_scratch;
    std::vector<float> hessian_values;
    std::vector<float> factored_values;
    std::vector<float> factor_values;
    EffectiveMassSnapshot effective_mass;
    bool factor_valid = false;

    /// Estimate of the heap bytes held, from capacities (saturating).
    std::uint64_t retained_bytes() const;
    /// Sizes the value arrays after `finish_pattern`; the factor is invalid.
    void size_values();
};

class SparseWorkspacePool : public WorkspacePool<SparseWorkspace> {
public:
    SparseWorkspace& workspace(std::size_t n, std::size_t num_equality, std::size_t num_unilateral);
    void prepare_effective_mass(std::size_t n, std::size_t num_equality, std::size_t num_unilateral,
                                const algebra_sparse::DiagonalBlockMatrixView& mass);
    /// Re-estimates every entry and evicts until the pool is within its limit.
    void trim_retained();
};

/// H += w a a^T through the Hessian slot map (w == 0 adds nothing).
void add_sparse_rank_one(const SparsePattern& pattern, std::span<float> hessian_values,
                         const algebra_sparse::CsVecView& row, float weight);

/// Factorises the Hessian values unless they equal those last factored,
/// then solves H x = step in place. False on a failed pivot or a
/// non-finite solution.
bool solve_sparse_cholesky(SparseWorkspace& workspace);

}  // namespace rararerud_core::solver

#pragma once

// A contact pair's normal rows solved together in each projected sweep. Swept
// one after another, the four corner rows of a face load the corners unequally
// until the sweeps converge, and a box tilts; solved as one small problem the
// corners share the load as the converged solve would.

#include "rararerud_core/solver/types.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace rararerud_core::solver {

/// The most normal rows one block holds (a face-face pair keeps eight corners at most).
inline constexpr std::size_t kMaxBlockRows = 8;

/// Normal rows grouped by the run of rows with the same Jacobian columns
/// (one body pair's contact rows, normal and friction interleaved): the
/// sweep solves a block where its first row stands and passes over the rest.
struct NormalBlocks {
    static constexpr std::uint32_t kAlone = ~std::uint32_t(0);
    static constexpr std::uint32_t kMember = ~std::uint32_t(0) - 1;

    /// Per row: kAlone, kMember (solved with its block's first row), or the
    /// index of the block it starts.
    std::vector<std::uint32_t> role;
    /// Block b's rows are rows[offsets[b], offsets[b + 1]).
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> rows;

    /// Groups `uni`'s normal rows; keeps the storage of the last call.
    void find(const UnilateralConstraintsView& uni);
    /// Every one of `n` rows solved alone.
    void keep_apart(std::size_t n);
    std::size_t num_blocks() const { return offsets.empty() ? 0 : offsets.size() - 1; }
    std::span<const std::uint32_t> block(std::size_t b) const {
        return {rows.data() + offsets[b], rows.data() + offsets[b + 1]};
    }
};

/// Solves w = a (x - x0) + w0, lower <= x <= upper, each x_i at a bound or
/// with w_i = 0, for one block of k rows: `a` is k by k, row by row,
/// symmetric with a positive diagonal; x holds x0 on entry. Projected sweeps
/// over the block until no entry moves by more than a float's resolution.
void solve_block(std::size_t k, const float* a, const float* w0, const float* lower, const float* upper, float* x);

}  // namespace rararerud_core::solver

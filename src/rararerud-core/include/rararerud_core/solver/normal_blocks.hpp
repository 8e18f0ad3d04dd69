#pragma once

// Rows the projected sweeps solve together, as one small problem, in each
// sweep. Swept one after another, the four corner rows of a face load the
// corners unequally until the sweeps converge, and a box tilts; solved as one
// problem the corners share the load as the converged solve would. Rows that
// couple strongly (a knee at its limit and its foot's contact, the two feet's
// friction along the line between them, a sliding foot's friction and its
// normal) creep towards their fixed point a few per cent a sweep; solved
// together they land on it.

#include "rararerud_core/solver/types.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

namespace rararerud_core::solver {

/// The most rows one block holds (a face-face pair keeps eight corners at most).
inline constexpr std::size_t kMaxBlockRows = 8;

/// A coupled block's factor of its free rows' matrix, kept from sweep to
/// sweep of one solve, and the rows' sets it was factored for.
struct CoupledFactor {
    static constexpr std::uint32_t kNone = ~std::uint32_t(0);
    std::uint32_t sets = kNone;
    std::array<std::uint8_t, kMaxBlockRows> pivots{};
    std::array<double, kMaxBlockRows * kMaxBlockRows> lu{};
};

/// How strongly two rows couple, |A_ij| over √(A_ii A_jj) with the rows'
/// softness on the diagonal, for `NormalBlocks::couple` to solve them
/// together.
inline constexpr double kStrongCoupling = 0.4;

/// Normal rows grouped by the run of rows with the same Jacobian columns
/// (one body pair's contact rows, normal and friction interleaved), and on
/// the dense back end strongly coupled rows: the sweep solves a block where
/// its first row stands and passes over the rest.
struct NormalBlocks {
    static constexpr std::uint32_t kAlone = ~std::uint32_t(0);
    static constexpr std::uint32_t kMember = ~std::uint32_t(0) - 1;

    /// Per row: kAlone, kMember (solved with its block's first row), or the
    /// index of the block it starts.
    std::vector<std::uint32_t> role;
    /// Block b's rows are rows[offsets[b], offsets[b + 1]).
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> rows;
    /// Blocks from this one on are coupled rows, solved exactly
    /// (`solve_coupled`); the ones before are normal rows.
    std::size_t first_coupled = 0;
    /// Per entry of `rows` in a coupled block: where in its block a friction
    /// row's normal stands (-1 for any other row or a normal outside the
    /// block), and the row's friction.
    std::vector<std::int8_t> links;
    std::vector<float> frictions;
    /// Per coupled block (from `first_coupled`): its kept factor. The
    /// sweeps of one solve write it; `couple` clears it.
    mutable std::vector<CoupledFactor> factors;

    /// Groups `uni`'s normal rows; keeps the storage of the last call.
    void find(const UnilateralConstraintsView& uni);
    /// Groups the rows `find` left alone that couple strongly, the strongest
    /// pair first, into blocks of at most kMaxBlockRows rows. `entry(i, j)`
    /// is A_ij with the rows' softness on the diagonal.
    template <class Entry>
    void couple(const UnilateralConstraintsView& uni, Entry&& entry);
    /// Every one of `n` rows solved alone.
    void keep_apart(std::size_t n);
    std::size_t num_blocks() const { return offsets.empty() ? 0 : offsets.size() - 1; }
    std::span<const std::uint32_t> block(std::size_t b) const {
        return {rows.data() + offsets[b], rows.data() + offsets[b + 1]};
    }

private:
    // Kept from solve to solve: the candidate pairs, strongest first, and
    // each row's group and each group's size while they merge.
    std::vector<std::tuple<double, std::uint32_t, std::uint32_t>> pairs_;
    std::vector<std::uint32_t> group_;
    std::vector<std::uint32_t> group_size_;

    void add_coupled_blocks(const UnilateralConstraintsView& uni);
};

/// Solves w = a (x - x0) + w0, lower <= x <= upper, each x_i at a bound or
/// with w_i = 0, for one block of k rows: `a` is k by k, row by row,
/// symmetric with a positive diagonal; x holds x0 on entry. Projected sweeps
/// over the block until no entry moves by more than a float's resolution.
void solve_block(std::size_t k, const float* a, const float* w0, const float* lower, const float* upper, float* x);

/// The problem of `solve_block` solved exactly by active sets, where a
/// friction row whose normal is in the block (`link`, `friction` as in
/// `NormalBlocks::links`) is bounded by ±friction times that normal's new
/// impulse: at its cone's edge it moves with its normal. `factor` keeps the
/// factor of the last sets for the block's next solve with the same matrix.
/// Falls back on `solve_block` where a set's matrix does not factor or the
/// sets do not settle.
void solve_coupled(std::size_t k, const float* a, const float* w0, const float* lower, const float* upper, float* x,
                   const std::int8_t* link, const float* friction, CoupledFactor& factor);

template <class Entry>
void NormalBlocks::couple(const UnilateralConstraintsView& uni, Entry&& entry) {
    const std::size_t n = uni.num_rows();
    pairs_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (role[i] != kAlone) continue;
        const double aii = double(entry(i, i));
        for (std::size_t j = i + 1; j < n; ++j) {
            if (role[j] != kAlone) continue;
            // Squared, so that only a strong pair takes a root.
            const double aij = double(entry(i, j)), ajj = double(entry(j, j));
            if (!(aij * aij > kStrongCoupling * kStrongCoupling * aii * ajj)) continue;
            pairs_.emplace_back(-std::abs(aij) / std::sqrt(aii * ajj), std::uint32_t(i), std::uint32_t(j));
        }
    }
    add_coupled_blocks(uni);
}

}  // namespace rararerud_core::solver

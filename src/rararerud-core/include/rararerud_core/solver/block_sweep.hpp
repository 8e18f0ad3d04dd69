#pragma once

// One projected Gauss-Seidel sweep over the contact and limit rows, each block
// (normal rows, or on the dense back end strongly coupled rows) solved as one
// small problem where its first row stands: the same sweep on the dense back
// end's matrix and the sparse one's responses.

#include "rararerud_core/solver/normal_blocks.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>

namespace rararerud_core::solver {

/// Sweeps `rows` in row order, or from the last row to the first when
/// `backward`. `Rows` is a back end's view of the rows, read as
///   impulse(r)                   row r's impulse
///   update(r, old)               its unprojected update from impulse `old`
///   project(r, old, update)      that update relaxed and clamped into its bounds
///   block_velocity(r)            w_r of its block's problem (see `solve_block`)
///   bounds(r)                    (lower, upper)
///   block_matrix(b, members)     block b's k by k matrix, row by row
///   settle(r, old, new, in_block) stores the new impulse and records its change;
///                                `in_block` for a normal block's row, which always
///                                weighs in the stop.
/// Returns false at a non-finite update, leaving that row or block unchanged.
template <class Rows>
bool block_sweep(Rows& rows, const NormalBlocks& blocks, bool backward) {
    const std::size_t n = blocks.role.size();
    std::array<float, kMaxBlockRows> w, lower, upper, x, x_old;
    for (std::size_t step = 0; step < n; ++step) {
        const std::size_t i = backward ? n - 1 - step : step;
        const std::uint32_t role = blocks.role[i];
        if (role == NormalBlocks::kMember) continue;
        if (role == NormalBlocks::kAlone) {
            const float old = rows.impulse(i);
            const float update = rows.update(i, old);
            if (!std::isfinite(update)) return false;
            rows.settle(i, old, rows.project(i, old, update), false);
            continue;
        }
        const std::span<const std::uint32_t> members = blocks.block(role);
        const std::size_t k = members.size();
        for (std::size_t m = 0; m < k; ++m) {
            const std::size_t r = members[m];
            x[m] = x_old[m] = rows.impulse(r);
            w[m] = rows.block_velocity(r);
            if (!std::isfinite(w[m])) return false;
            std::tie(lower[m], upper[m]) = rows.bounds(r);
        }
        const float* a = rows.block_matrix(role, members);
        if (role >= blocks.first_coupled) {
            const std::size_t at = blocks.offsets[role];
            solve_coupled(k, a, w.data(), lower.data(), upper.data(), x.data(), blocks.links.data() + at,
                          blocks.frictions.data() + at, blocks.factors[role - blocks.first_coupled]);
        } else {
            solve_block(k, a, w.data(), lower.data(), upper.data(), x.data());
        }
        for (std::size_t m = 0; m < k; ++m) {
            if (!std::isfinite(x[m])) return false;
        }
        // A coupled block's friction rows weigh in the stop as they would alone.
        const bool in_normal_block = role < blocks.first_coupled;
        for (std::size_t m = 0; m < k; ++m) rows.settle(members[m], x_old[m], x[m], in_normal_block);
    }
    return true;
}

}  // namespace rararerud_core::solver

/*
 * Groups unilateral rows into blocks that can be solved together, and solves one such block. Block
 * b covers rows[offsets[b]] up to rows[offsets[b + 1]]; role gives the block's index at its first
 * row, kMember at its other rows and kAlone outside blocks. find starts the lists afresh and
 * add_coupled_blocks appends to them, so find or keep_apart has to come first.
 */
#include "rararerud_core/solver/normal_blocks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace rararerud_core::solver {

namespace {

// A cap on one block's inner sweeps, so that a block that does not settle
// cannot stall the sweep.
constexpr int kMaxInnerSweeps = 200;

// Compares column indices in their stored order, not the values.
bool same_columns(const algebra_sparse::CsrMatrixView& j, std::size_t r, std::size_t s) {
    const std::size_t r0 = j.row_offsets[r], r1 = j.row_offsets[r + 1];
    const std::size_t s0 = j.row_offsets[s], s1 = j.row_offsets[s + 1];
    if (r1 - r0 != s1 - s0) return false;
    return std::equal(j.col_indices.begin() + std::ptrdiff_t(r0), j.col_indices.begin() + std::ptrdiff_t(r1),
                      j.col_indices.begin() + std::ptrdiff_t(s0));
}

}  // namespace

void NormalBlocks::find(const UnilateralConstraintsView& uni) {
    const std::size_t n = uni.num_rows();
    const algebra_sparse::CsrMatrixView& j = uni.jacobian;
    role.assign(n, kAlone);
    offsets.assign(1, 0);
    rows.clear();
    links.clear();
    frictions.clear();
    factors.clear();
    std::array<std::uint32_t, kMaxBlockRows> chunk;
    std::size_t count = 0;
    const auto close = [&] {
        // A run of one row makes no block and its role stays kAlone.
        if (count > 1) {
            role[chunk[0]] = std::uint32_t(offsets.size() - 1);
            for (std::size_t m = 1; m < count; ++m) role[chunk[m]] = kMember;
            rows.insert(rows.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(count));
            offsets.push_back(std::uint32_t(rows.size()));
        }
        count = 0;
    };
    std::size_t run = 0;
    for (std::size_t r = 0; r < n; ++r) {
        if (uni.tangent_friction[r].is_tangent()) continue;
        // Each row is compared with the first of its run. Tangent rows are skipped without ending
        // a run, so normals separated only by their tangents can still share a block.
        if (count == kMaxBlockRows || (count > 0 && !same_columns(j, run, r))) close();
        if (count == 0) run = r;
        chunk[count++] = std::uint32_t(r);
    }
    close();
    // Blocks from this index on are the coupled ones, and factors counts from here.
    first_coupled = num_blocks();
}

void NormalBlocks::add_coupled_blocks(const UnilateralConstraintsView& uni) {
    const std::size_t n = uni.num_rows();
    // Ascending by the first field, with the row indices breaking ties, so the merge order does
    // not depend on how the pairs were gathered.
    std::sort(pairs_.begin(), pairs_.end());
    group_.resize(n);
    group_size_.assign(n, 1);
    for (std::size_t i = 0; i < n; ++i) group_[i] = std::uint32_t(i);
    for (const auto& [strength, i, j] : pairs_) {
        const std::uint32_t gi = group_[i], gj = group_[j];
        // A merge that would pass the cap is skipped for good, but later pairs may still join
        // smaller groups.
        if (gi == gj || group_size_[gi] + group_size_[gj] > kMaxBlockRows) continue;
        // The group of i keeps its label. Pairs (1, 2) and then (2, 5) put rows 1, 2 and 5 under
        // label 1, if the cap allows three.
        for (std::uint32_t& g : group_) {
            if (g == gj) g = gi;
        }
        group_size_[gi] += group_size_[gj];
        group_size_[gj] = 0;
    }
    for (std::size_t g = 0; g < n; ++g) {
        if (group_size_[g] < 2) continue;
        const std::size_t start = rows.size();
        for (std::size_t r = 0; r < n; ++r) {
            if (group_[r] == g) rows.push_back(std::uint32_t(r));
        }
        role[rows[start]] = std::uint32_t(offsets.size() - 1);
        // Pads the entries of the earlier blocks, so that links and frictions share the indices of
        // rows.
        links.resize(start, -1);
        frictions.resize(start, 0.0f);
        for (std::size_t m = start; m < rows.size(); ++m) {
            const UnilateralRowKind& kind = uni.tangent_friction[rows[m]];
            if (m > start) role[rows[m]] = kMember;
            std::int8_t link = -1;
            if (kind.is_tangent()) {
                // Finds the normal's position within this block; the link stays -1 when the normal
                // is not in it.
                for (std::size_t q = start; q < rows.size(); ++q) {
                    if (rows[q] == kind.normal_jacobi_index) link = std::int8_t(q - start);
                }
            }
            links.push_back(link);
            frictions.push_back(kind.friction);
        }
        offsets.push_back(std::uint32_t(rows.size()));
    }
    factors.assign(num_blocks() - first_coupled, CoupledFactor{});
}

void NormalBlocks::keep_apart(std::size_t n) {
    role.assign(n, kAlone);
    offsets.assign(1, 0);
    rows.clear();
    links.clear();
    frictions.clear();
    factors.clear();
    first_coupled = 0;
}

// Projected Gauss-Seidel on a row-major k by k matrix. w0 belongs to the x passed in, hence the x
// - x0 below. k must not exceed kMaxBlockRows, and the diagonal must not be zero.
void solve_block(std::size_t k, const float* a, const float* w0, const float* lower, const float* upper, float* x) {
    std::array<float, kMaxBlockRows> x0;
    std::copy(x, x + k, x0.begin());
    for (int sweep = 0; sweep < kMaxInnerSweeps; ++sweep) {
        bool moved = false;
        for (std::size_t p = 0; p < k; ++p) {
            float w = w0[p];
            for (std::size_t q = 0; q < k; ++q) w += a[p * k + q] * (x[q] - x0[q]);
            // With k = 1, a = 2, w0 = -4, x = 0 and bounds 0 to 1, the free answer is 2 and x
            // becomes 1. Later rows of the same sweep already see it.
            const float updated = std::clamp(x[p] - w / a[p * k + p], lower[p], upper[p]);
            if (std::abs(updated - x[p]) > 1e-6f * std::max(std::abs(updated), 1e-12f)) moved = true;
            x[p] = updated;
        }
        if (!moved) return;
    }
}

}  // namespace rararerud_core::solver

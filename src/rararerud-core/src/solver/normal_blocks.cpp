#include "rararerud_core/solver/normal_blocks.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace rararerud_core::solver {

namespace {

// A cap on one block's inner sweeps, so that a block that does not settle
// cannot stall the sweep.
constexpr int kMaxInnerSweeps = 200;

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
    std::array<std::uint32_t, kMaxBlockRows> chunk;
    std::size_t count = 0;
    const auto close = [&] {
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
        if (count == kMaxBlockRows || (count > 0 && !same_columns(j, run, r))) close();
        if (count == 0) run = r;
        chunk[count++] = std::uint32_t(r);
    }
    close();
}

void NormalBlocks::keep_apart(std::size_t n) {
    role.assign(n, kAlone);
    offsets.assign(1, 0);
    rows.clear();
}

void solve_block(std::size_t k, const float* a, const float* w0, const float* lower, const float* upper, float* x) {
    std::array<float, kMaxBlockRows> x0;
    std::copy(x, x + k, x0.begin());
    for (int sweep = 0; sweep < kMaxInnerSweeps; ++sweep) {
        bool moved = false;
        for (std::size_t p = 0; p < k; ++p) {
            float w = w0[p];
            for (std::size_t q = 0; q < k; ++q) w += a[p * k + q] * (x[q] - x0[q]);
            const float updated = std::clamp(x[p] - w / a[p * k + p], lower[p], upper[p]);
            if (std::abs(updated - x[p]) > 1e-6f * std::max(std::abs(updated), 1e-12f)) moved = true;
            x[p] = updated;
        }
        if (!moved) return;
    }
}

}  // namespace rararerud_core::solver

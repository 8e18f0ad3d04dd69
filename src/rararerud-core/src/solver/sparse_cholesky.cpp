/*
 * Solves H x = b in place for a sparse symmetric H, with b and later x in ws.step. H is factorized
 * into L L^T in the pattern's elimination order, unless the stored factor was made from equal
 * values, and two triangular solves follow. The pattern must be finished and the workspace sized
 * to it beforehand. The rank-one helper belongs to the stage before, where weighted rows are
 * summed into the Hessian slots.
 */
#include "rararerud_core/solver/sparse_workspace.hpp"

#include <algorithm>
#include <cmath>

namespace rararerud_core::solver {

namespace {

bool same_values(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // A NaN is unequal even to itself, so a Hessian holding one is factorized again.
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

// Left-looking column Cholesky on the factor slots.
bool factorize(SparseWorkspace& ws) {
    SparsePattern& p = ws.pattern;
    const std::size_t n = p.dof_count;
    std::copy(ws.hessian_values.begin(), ws.hessian_values.end(), ws.factored_values.begin());
    std::fill(ws.factor_values.begin(), ws.factor_values.end(), 0.0f);
    for (std::size_t k = 0; k < ws.hessian_values.size(); ++k) {
        const std::size_t row = p.inverse_permutation[p.hessian_rows[k]];
        const std::size_t col = p.inverse_permutation[p.hessian_columns[k]];
        ws.factor_values[p.factor_slot(row, col)] = ws.hessian_values[k];
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Slots of column i by row, so that updates need no map lookup.
        p.column_scatter[i] = p.diagonal_slots[i];
        for (std::size_t e = 0; e < p.column_rows[i].size(); ++e) {
            p.column_scatter[p.column_rows[i][e]] = p.column_slots[i][e];
        }
        const std::vector<std::size_t>& columns = p.row_columns[i];
        for (std::size_t e = 0; e < columns.size(); ++e) {
            const std::size_t f = columns[e];
            const float x = ws.factor_values[p.row_slots[i][e]];
            const std::vector<std::size_t>& rows = p.column_rows[f];
            // Column f is nonzero in row i, and its rows from i down update column i, diagonal
            // first. The pattern includes fill, so these rows have slots in column i and no stale
            // scatter entry is read.
            const auto first = std::lower_bound(rows.begin(), rows.end(), i);
            for (auto it = first; it != rows.end(); ++it) {
                const std::size_t t = p.column_slots[f][std::size_t(it - rows.begin())];
                ws.factor_values[p.column_scatter[*it]] -= ws.factor_values[t] * x;
            }
        }
        const float pivot = ws.factor_values[p.diagonal_slots[i]];
        // Written as a negation so that a NaN pivot fails too. factored_values is already
        // overwritten here, so the flag must drop.
        if (!(pivot > 0.0f) || !std::isfinite(pivot)) {
            ws.factor_valid = false;
            return false;
        }
        const float s = std::sqrt(pivot);
        ws.factor_values[p.diagonal_slots[i]] = s;
        for (std::size_t slot : p.column_slots[i]) ws.factor_values[slot] /= s;
    }
    ws.factor_valid = true;
    return true;
}

void solve(SparseWorkspace& ws) {
    const SparsePattern& p = ws.pattern;
    const std::size_t n = p.dof_count;
    std::vector<float>& y = ws.solve_scratch;
    for (std::size_t q = 0; q < n; ++q) y[q] = ws.step[p.permutation[q]];
    for (std::size_t i = 0; i < n; ++i) {
        y[i] /= ws.factor_values[p.diagonal_slots[i]];
        const float yi = y[i];
        const std::vector<std::size_t>& rows = p.column_rows[i];
        for (std::size_t e = 0; e < rows.size(); ++e) y[rows[e]] -= ws.factor_values[p.column_slots[i][e]] * yi;
    }
    // Back substitution needs the columns of L^T, which are the rows of L.
    for (std::size_t i = n; i-- > 0;) {
        y[i] /= ws.factor_values[p.diagonal_slots[i]];
        const float yi = y[i];
        const std::vector<std::size_t>& columns = p.row_columns[i];
        for (std::size_t e = 0; e < columns.size(); ++e) y[columns[e]] -= ws.factor_values[p.row_slots[i][e]] * yi;
    }
    for (std::size_t q = 0; q < n; ++q) ws.step[p.permutation[q]] = y[q];
}

}  // namespace

// Adds weight * row^T row, one slot per unordered pair. With weight 2 and values 1 at DOF 0 and 3
// at DOF 2, (0,0) gains 2, (0,2) gains 6 and (2,2) gains 18.
void add_sparse_rank_one(const SparsePattern& pattern, std::span<float> hessian_values,
                         const algebra_sparse::CsVecView& row, float weight) {
    if (weight == 0.0f) return;
    const std::size_t k = std::min(row.indices.size(), row.values.size());
    for (std::size_t i = 0; i < k; ++i) {
        for (std::size_t j = i; j < k; ++j) {
            hessian_values[pattern.hessian_slot(row.indices[i], row.indices[j])] +=
                row.values[j] * weight * row.values[i];
        }
    }
}

// On false, ws.step still holds the right-hand side if a pivot failed, but is overwritten if the
// solution was not finite.
bool solve_sparse_cholesky(SparseWorkspace& ws) {
    if (!(ws.factor_valid && same_values(ws.hessian_values, ws.factored_values)) && !factorize(ws)) return false;
    solve(ws);
    return std::all_of(ws.step.begin(), ws.step.end(), [](float x) { return std::isfinite(x); });
}

}  // namespace rararerud_core::solver

/*
 * Solves the Hessian system in place: ws.step holds the right-hand side on entry and the solution
 * on return. From kFactorCacheMinDofs up, the factor is kept beside a copy of the matrix it came
 * from and serves again while that matrix stays the same. Only lower triangles are read and
 * written.
 */
#include "rararerud_core/solver/primal_workspace.hpp"

#include <cmath>

namespace rararerud_core::solver {

namespace {

// In-place L L^T of the lower triangle; fails on a pivot that is not
// positive or not a number.
bool factorize_lower(Eigen::MatrixXf& a) {
    const Eigen::Index n = a.rows();
    for (Eigen::Index j = 0; j < n; ++j) {
        const float pivot = a(j, j);
        // Written as a negation so that a NaN pivot fails too.
        if (!(pivot > 0.0f)) return false;
        const float l = std::sqrt(pivot);
        a(j, j) = l;
        for (Eigen::Index i = j + 1; i < n; ++i) a(i, j) /= l;
        for (Eigen::Index c = j + 1; c < n; ++c) {
            const float ljc = a(c, j);
            if (ljc == 0.0f) continue;
            for (Eigen::Index i = c; i < n; ++i) a(i, c) -= a(i, j) * ljc;
        }
    }
    return true;
}

// L y = b, then L^T x = y, in place.
void solve_with_factor(const Eigen::MatrixXf& l, Eigen::VectorXf& x) {
    const Eigen::Index n = l.rows();
    for (Eigen::Index j = 0; j < n; ++j) {
        x(j) /= l(j, j);
        const float xj = x(j);
        for (Eigen::Index i = j + 1; i < n; ++i) x(i) -= l(i, j) * xj;
    }
    for (Eigen::Index j = n - 1; j >= 0; --j) {
        float sum = x(j);
        for (Eigen::Index i = j + 1; i < n; ++i) sum -= l(i, j) * x(i);
        x(j) = sum / l(j, j);
    }
}

bool lower_equal(const Eigen::MatrixXf& a, const Eigen::MatrixXf& b) {
    const Eigen::Index n = a.rows();
    for (Eigen::Index j = 0; j < n; ++j) {
        for (Eigen::Index i = j; i < n; ++i) {
            // A NaN entry never equals itself, so it forces a new factorization.
            if (!(a(i, j) == b(i, j))) return false;
        }
    }
    return true;
}

}  // namespace

bool solve_cholesky_in_place(CachedPrimalWorkspace& ws, bool reuse) {
    const bool cached = ws.num_dofs() >= kFactorCacheMinDofs;
    // With reuse set the comparison is skipped, so the caller must know that the factor still
    // fits.
    if (cached && ws.factor_valid && (reuse || lower_equal(ws.hessian, ws.factored_hessian))) {
        solve_with_factor(ws.factor, ws.step);
        return ws.step.allFinite();
    }
    if (cached) {
        // Copied first, as factorizing overwrites ws.hessian. The old factor no longer matches
        // this copy, so it stays invalid until the new one succeeds.
        ws.factored_hessian.triangularView<Eigen::Lower>() = ws.hessian.triangularView<Eigen::Lower>();
        ws.factor_valid = false;
    }
    if (!factorize_lower(ws.hessian)) {
        ws.hessian.setZero();
        return false;
    }
    solve_with_factor(ws.hessian, ws.step);
    if (cached) {
        // The swap avoids a copy but leaves the old factor's contents in ws.hessian, which must be
        // assembled again before it is read as a Hessian.
        ws.hessian.swap(ws.factor);
        ws.factor_valid = true;
    }
    return ws.step.allFinite();
}

}  // namespace rararerud_core::solver

#pragma once

// Single sweeps of Gauss-Seidel, projected Gauss-Seidel and projected
// successive over-relaxation. Rows are visited in order and always use the
// newest values of x.

#include "lin_eq_solver/problem.hpp"

#include <cmath>
#include <type_traits>

namespace lin_eq_solver {

namespace detail {

/// sum over j < n of row[j * step] x[j], in independent lanes so that the
/// adds do not wait on each other.
template <class Step>
float lane_sum(const float* row, Step step, const float* x, Eigen::Index n) {
    constexpr Eigen::Index kLanes = 8;
    float lane[kLanes] = {};
    Eigen::Index j = 0;
    for (; j + kLanes <= n; j += kLanes) {
        for (Eigen::Index l = 0; l < kLanes; ++l) lane[l] += row[(j + l) * step] * x[j + l];
    }
    float tail = 0.0f;
    for (; j < n; ++j) tail += row[j * step] * x[j];
    return (((lane[0] + lane[1]) + (lane[2] + lane[3])) + ((lane[4] + lane[5]) + (lane[6] + lane[7]))) + tail;
}

/// sum over the columns j of A(i, j) x[j]. Contiguous rows (a matrix kept
/// row by row) take the vectorised path.
inline float row_product(const MatrixRef& a, const VectorMut& x, Eigen::Index i, Eigen::Index n) {
    const float* row = a.data() + i * a.innerStride();
    if (a.outerStride() == 1) return lane_sum(row, std::integral_constant<Eigen::Index, 1>{}, x.data(), n);
    return lane_sum(row, a.outerStride(), x.data(), n);
}

/// The row products of one sweep, each summed a row ahead: row i + 1's sum
/// over every column but i (x[i] held at zero for it) is taken while row i
/// is updated, and A(i + 1, i) times the new x[i] is added once it is known,
/// so no row waits on the whole sum of the row before.
class RowProducts {
public:
    RowProducts(const MatrixRef& a, VectorMut& x, Eigen::Index n)
        : a_(a), x_(x), n_(n), next_(n > 0 ? row_product(a, x, 0, n) : 0.0f) {}

    /// sum over all columns j of A(i, j) x[j] for the row being updated.
    float current() const { return next_; }

    /// Stores x[i] <- `x_new` and moves on to row i + 1.
    void store(Eigen::Index i, float x_new) {
        x_[i] = 0.0f;
        if (i + 1 < n_) next_ = row_product(a_, x_, i + 1, n_) + a_(i + 1, i) * x_new;
        x_[i] = x_new;
    }

private:
    const MatrixRef& a_;
    VectorMut& x_;
    Eigen::Index n_;
    float next_;
};

}  // namespace detail

struct GaussSeidel {
    /// Unbounded equations. A non-finite update stops the sweep with status 2
    /// and leaves that row unchanged, so a singular row never reaches x.
    StepOutcome step(LinearEquations& p) const {
        return sweep(p, [](Eigen::Index, float u) { return u; });
    }

    template <class GetBounds>
    StepOutcome step(MixedDLCP<GetBounds>& p) const {
        return sweep(p, [&p](Eigen::Index i, float u) { return clamp(u, p.get_bound(i)); });
    }

private:
    /// One sweep; `project(i, u)` gives row i's new value from its update u.
    template <class Problem, class Project>
    static StepOutcome sweep(Problem& p, Project&& project) {
        StepOutcome outcome;
        const Eigen::Index n = p.a.rows();
        check_problem_size(n, p.a.cols(), p.b.size(), p.x.size(), p.tolerance.size());
        detail::RowProducts products(p.a, p.x, n);
        for (Eigen::Index i = 0; i < n; ++i) {
            const float x_old = p.x[i];
            const float aii = p.a(i, i);
            const float s = products.current();
            const float u = (aii * x_old - p.b[i] - s) / aii;
            if (!std::isfinite(u)) return {0.0f, 0.0f, kNonFinite};
            const float x_new = project(i, u);
            products.store(i, x_new);
            record_delta(outcome, x_new, x_old, p.tolerance[i]);
        }
        return outcome;
    }
};

namespace detail {

template <class GetBounds, class Factor>
StepOutcome sor_sweep(MixedDLCP<GetBounds>& p, Factor&& factor) {
    StepOutcome outcome;
    const Eigen::Index n = p.a.rows();
    check_problem_size(n, p.a.cols(), p.b.size(), p.x.size(), p.tolerance.size());
    RowProducts products(p.a, p.x, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const float x_old = p.x[i];
        const float s = products.current() - p.a(i, i) * x_old;
        const float u = (-p.b[i] - s) / p.a(i, i);
        if (!std::isfinite(u)) return {0.0f, 0.0f, kNonFinite};
        const float w = factor(i);
        const float x_new = clamp(w * u + (1.0f - w) * x_old, p.get_bound(i));
        products.store(i, x_new);
        record_delta(outcome, x_new, x_old, p.tolerance[i]);
    }
    return outcome;
}

}  // namespace detail

/// Projected successive over-relaxation with one factor.
struct SoR {
    float factor;

    template <class GetBounds>
    StepOutcome step(MixedDLCP<GetBounds>& p) const {
        return detail::sor_sweep(p, [this](Eigen::Index) { return factor; });
    }
};

/// Projected over-relaxation with a factor per row, `GetFactor`(i) -> w.
template <class GetFactor>
struct DynSoR {
    GetFactor factor;

    template <class GetBounds>
    StepOutcome step(MixedDLCP<GetBounds>& p) const {
        return detail::sor_sweep(p, [this](Eigen::Index i) { return factor(i); });
    }
};

}  // namespace lin_eq_solver

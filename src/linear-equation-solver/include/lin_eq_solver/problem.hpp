#pragma once

// Small dense problems in residual form: A x + b = 0 (equations) or
// w = A x + b with box bounds on x (mixed complementarity).

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/format.hpp>

#include <Eigen/Core>

#include <cmath>
#include <cstdint>
#include <utility>

namespace lin_eq_solver {

/// Any strides, so that a matrix kept row by row is read without a copy.
using MatrixRef = Eigen::Ref<const Eigen::MatrixXf, 0, Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>>;
using VectorRef = Eigen::Ref<const Eigen::VectorXf>;
using VectorMut = Eigen::Ref<Eigen::VectorXf>;

/// The result of one sweep.
struct StepOutcome {
    /// Largest |x_new - x_old| of the sweep (NaN changes ignored).
    float max_delta = 0.0f;
    float sum_sq_delta = 0.0f;
    /// 1: every row moved by at most its tolerance; 0: some row moved more;
    /// 2: a row's update was not finite (the sweep stopped there, x unchanged).
    std::uint8_t status = 1;
};

inline constexpr std::uint8_t kNotConverged = 0;
inline constexpr std::uint8_t kConverged = 1;
inline constexpr std::uint8_t kNonFinite = 2;

/// min(max(value, lower), upper); crossed or NaN bounds are a broken invariant.
inline float clamp(float value, std::pair<float, float> bounds) {
    const auto [lower, upper] = bounds;
    if (!(lower <= upper)) {
        vorrik_utils::panic("min > max, or either was NaN. min = {}, max = {}",
                            vorrik_utils::format::debug_f32(lower), vorrik_utils::format::debug_f32(upper));
    }
    // fmax/fmin with the bounds known to be numbers, written out so that it
    // inlines: a NaN value still comes out as the lower bound.
    const float raised = value >= lower ? value : lower;
    return raised <= upper ? raised : upper;
}

struct LinearEquations {
    MatrixRef a;
    VectorRef b;
    VectorMut x;
    VectorRef tolerance;
};

/// Bounded problem; `GetBounds` is called as bounds(i, x) -> (lower, upper).
template <class GetBounds>
struct MixedDLCP {
    MatrixRef a;
    VectorRef b;
    VectorMut x;
    GetBounds bounds;
    VectorRef tolerance;

    std::pair<float, float> get_bound(Eigen::Index i) const { return bounds(i, x); }

    /// Clamps every x[i] into its bounds, rows in order.
    void clamp_x() {
        for (Eigen::Index i = 0; i < a.rows(); ++i) x[i] = clamp(x[i], get_bound(i));
    }
};

inline void check_problem_size(Eigen::Index n, Eigen::Index a_cols, Eigen::Index b_size, Eigen::Index x_size,
                               Eigen::Index tol_size) {
    vorrik_utils::check::matrix_index(a_cols >= n && b_size >= n && x_size >= n && tol_size >= n);
}

/// Records one row's change in the outcome.
inline void record_delta(StepOutcome& outcome, float x_new, float x_old, float tolerance) {
    const float d = std::abs(x_new - x_old);
    if (d > outcome.max_delta) outcome.max_delta = d;  // a NaN change is passed over
    if (d > tolerance) outcome.status = kNotConverged;
    outcome.sum_sq_delta += (x_new - x_old) * (x_new - x_old);
}

}  // namespace lin_eq_solver

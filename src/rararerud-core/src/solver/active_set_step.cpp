#include "rararerud_core/solver/active_set_step.hpp"

#include "rararerud_core/solver/unilateral_bounds.hpp"

#include <lin_eq_solver/problem.hpp>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

namespace rararerud_core::solver {

namespace {

// Solves of one step: each one that a bound stops leaves that row at its
// bound for the rest of the step.
constexpr int kMostSolves = 8;

// Factors the m by m `f` (row by row) in place into P f = L U with partial
// pivoting, the row order in `pivots`; false where a pivot is zero.
bool factor_in_place(std::size_t m, double* f, std::vector<std::uint32_t>& pivots) {
    pivots.resize(m);
    for (std::size_t j = 0; j < m; ++j) {
        std::size_t pivot = j;
        for (std::size_t i = j + 1; i < m; ++i) {
            if (std::abs(f[i * m + j]) > std::abs(f[pivot * m + j])) pivot = i;
        }
        pivots[j] = std::uint32_t(pivot);
        if (!(std::abs(f[pivot * m + j]) > 0.0)) return false;
        if (pivot != j) std::swap_ranges(f + j * m, f + j * m + m, f + pivot * m);
        const double inverse = 1.0 / f[j * m + j];
        for (std::size_t i = j + 1; i < m; ++i) {
            const double l = f[i * m + j] * inverse;
            f[i * m + j] = l;
            for (std::size_t k = j + 1; k < m; ++k) f[i * m + k] -= l * f[j * m + k];
        }
    }
    return true;
}

// Solves f y = y in place with the factor of `factor_in_place`.
void solve_in_place(std::size_t m, const double* f, const std::vector<std::uint32_t>& pivots, double* y) {
    for (std::size_t j = 0; j < m; ++j) std::swap(y[j], y[pivots[j]]);
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t k = 0; k < i; ++k) y[i] -= f[i * m + k] * y[k];
    }
    for (std::size_t i = m; i-- > 0;) {
        for (std::size_t k = i + 1; k < m; ++k) y[i] -= f[i * m + k] * y[k];
        y[i] /= f[i * m + i];
    }
}

// How far along x + t d, t in (0, 1], every bound holds.
struct Reach {
    double t = 1.0;

    // Whether value + t slope >= 0 cut t short.
    bool limit(double value, double slope) {
        if (!(slope < 0.0)) return false;
        const double at = std::max(value, 0.0) / -slope;
        if (!(at < t)) return false;
        t = at;
        return true;
    }
};

// w_i = (A x + b)_i.
double residual(std::size_t n, const float* a, const float* b, const float* x, std::size_t i) {
    const float* row = a + i * n;
    double w = b[i];
    for (std::size_t j = 0; j < n; ++j) w += double(row[j]) * double(x[j]);
    return w;
}

// Sorts x's rows into the free ones (inside their bounds, or at one with w
// pushing them off it), the friction rows at the edge of their cone pushed
// outwards (which the cone carries along with their normal, `linked`), and
// the rest, held. A row left at its bound while w pushes it inwards would
// keep a solve where the sweeps swing it on and off its bound every second
// sweep.
void sort_rows(std::size_t n, const float* a, const float* b, const float* x, const UnilateralConstraintsView& uni,
               ActiveSetScratch& s) {
    const std::span<const float> impulses(x, n);
    s.free.clear();
    s.linked.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const auto [lower, upper] = unilateral_bounds(uni, impulses, i);
        if (!(upper > lower)) continue;
        bool free = x[i] > lower && x[i] < upper;
        if (!free && s.stopped[i] == 0) {
            const double w = residual(n, a, b, x, i);
            free = x[i] <= lower ? w < 0.0 : w > 0.0;
        }
        if (free) {
            s.free.push_back(std::uint32_t(i));
        } else if (uni.tangent_friction[i].is_tangent()) {
            s.linked.push_back(std::uint32_t(i));
        }
    }
}

// How far x is from a fixed point of the projected sweeps: the largest move
// one row's projected update would make.
double distance_from_fixed_point(std::size_t n, const float* a, const float* b, const float* x,
                                 const UnilateralConstraintsView& uni) {
    const std::span<const float> impulses(x, n);
    double distance = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto [lower, upper] = unilateral_bounds(uni, impulses, i);
        const double updated = std::clamp(double(x[i]) - residual(n, a, b, x, i) / double(a[i * n + i]), double(lower),
                                          double(upper));
        distance = std::max(distance, std::abs(updated - double(x[i])));
    }
    return distance;
}

enum class Solve { kSingular, kReached, kStopped };

// Moves the free rows of x (and the linked ones with their normals) along
// the solve of the free rows' w = 0, the held rows kept, as far as every
// bound holds: whether they reached it, a bound stopped them, or they do not
// factor.
Solve solve_free_rows(std::size_t n, const float* a, const float* b, float* x, const UnilateralConstraintsView& uni,
                     ActiveSetScratch& s) {
    const std::size_t m = s.free.size();
    // Where each row stands among the free ones (m where it is not free).
    s.column.assign(n, std::uint32_t(m));
    for (std::size_t p = 0; p < m; ++p) s.column[s.free[p]] = std::uint32_t(p);
    s.factor.assign(m * m, 0.0);
    s.step.resize(m);
    for (std::size_t p = 0; p < m; ++p) {
        const float* row = a + std::size_t(s.free[p]) * n;
        s.step[p] = -residual(n, a, b, x, s.free[p]);
        double* const out = s.factor.data() + p * m;
        for (std::size_t q = 0; q < m; ++q) out[q] = row[s.free[q]];
        // A linked row's impulse is its cone's: ±mu times its normal's.
        for (const std::uint32_t e : s.linked) {
            const UnilateralRowKind& kind = uni.tangent_friction[e];
            const std::uint32_t q = s.column[kind.normal_jacobi_index];
            if (q == m) continue;
            out[q] += double(row[e]) * double(kind.friction) * (x[e] > 0.0f ? 1.0 : -1.0);
        }
    }
    if (!factor_in_place(m, s.factor.data(), s.pivots)) return Solve::kSingular;
    solve_in_place(m, s.factor.data(), s.pivots, s.step.data());
    s.change.assign(n, 0.0);
    for (std::size_t p = 0; p < m; ++p) s.change[s.free[p]] = s.step[p];
    for (const std::uint32_t e : s.linked) {
        const UnilateralRowKind& kind = uni.tangent_friction[e];
        s.change[e] = double(kind.friction) * (x[e] > 0.0f ? 1.0 : -1.0) * s.change[kind.normal_jacobi_index];
    }
    Reach reach;
    std::size_t blocking = n;
    for (const std::uint32_t i : s.free) {
        const double xi = x[i], di = s.change[i];
        const UnilateralRowKind& kind = uni.tangent_friction[i];
        bool cut = false;
        if (kind.is_tangent()) {
            // |x_i + t d_i| <= mu (x_n + t d_n), both sides.
            const std::size_t k = kind.normal_jacobi_index;
            const double cone = double(kind.friction) * x[k], cone_slope = double(kind.friction) * s.change[k];
            cut = reach.limit(cone - xi, cone_slope - di);
            cut = reach.limit(cone + xi, cone_slope + di) || cut;
        } else {
            cut = reach.limit(xi - double(uni.lambda_lower_bound[i]), di);
            cut = reach.limit(double(uni.lambda_upper_bound[i]) - xi, -di) || cut;
        }
        if (cut) blocking = i;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (s.change[i] != 0.0) x[i] = float(x[i] + reach.t * s.change[i]);
    }
    if (blocking == n) return Solve::kReached;
    // The row that stopped the step lands on its bound.
    const std::span<const float> impulses(x, n);
    const auto [lower, upper] = unilateral_bounds(uni, impulses, blocking);
    x[blocking] = std::abs(x[blocking] - lower) < std::abs(x[blocking] - upper) ? lower : upper;
    s.stopped[blocking] = 1;
    return Solve::kStopped;
}

}  // namespace

void active_set_step(std::size_t n, const float* a, const float* b, float* x, const UnilateralConstraintsView& uni,
                     ActiveSetScratch& s) {
    s.start.assign(x, x + n);
    const double before = distance_from_fixed_point(n, a, b, x, uni);
    s.stopped.assign(n, 0);
    bool reached = false;
    for (int solve = 0; solve < kMostSolves; ++solve) {
        sort_rows(n, a, b, x, uni, s);
        // A solve that reached its end leaves nothing to do unless it freed
        // or linked other rows (a normal lifted off zero frees its friction).
        if (s.free.empty() || (reached && s.free == s.solved_free && s.linked == s.solved_linked)) break;
        const Solve outcome = solve_free_rows(n, a, b, x, uni, s);
        if (outcome == Solve::kSingular) break;
        reached = outcome == Solve::kReached;
        if (reached) std::fill(s.stopped.begin(), s.stopped.end(), std::uint8_t(0));
        s.solved_free = s.free;
        s.solved_linked = s.linked;
    }
    // Rounding may leave a row a hair past its bound.
    const std::span<const float> impulses(x, n);
    for (std::size_t i = 0; i < n; ++i) x[i] = lin_eq_solver::clamp(x[i], unilateral_bounds(uni, impulses, i));
    // Where the rows guessed free or linked were not those of the solution,
    // the step may land farther off than it started.
    if (distance_from_fixed_point(n, a, b, x, uni) > before) std::copy(s.start.begin(), s.start.end(), x);
}

}  // namespace rararerud_core::solver

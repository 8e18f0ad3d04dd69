// The exact step between projected sweeps: on small problems whose solution
// is known it lands on that solution, holding a row that reaches its bound
// and carrying a friction row along the edge of its cone; on random problems
// it keeps every bound and never moves farther from the sweeps' fixed point.

#include "rararerud_core/solver/active_set_step.hpp"
#include "rararerud_core/solver/unilateral_bounds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace sv = rararerud_core::solver;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

/// Rows of a problem w = A x + b, each a normal or a friction row of the
/// normal before it.
struct Problem {
    std::vector<float> a;
    std::vector<float> b;
    std::vector<sv::UnilateralRowKind> kinds;
    std::vector<float> lower;
    std::vector<float> upper;

    std::size_t size() const { return b.size(); }
    void add_normal() {
        kinds.push_back(sv::UnilateralRowKind::normal());
        lower.push_back(0.0f);
        upper.push_back(kInf);
    }
    void add_friction(std::size_t normal, float mu) {
        kinds.push_back(sv::UnilateralRowKind::coulomb_tangent(normal, mu));
        lower.push_back(-kInf);
        upper.push_back(kInf);
    }
    sv::UnilateralConstraintsView view() const {
        sv::UnilateralConstraintsView v;
        v.tangent_friction = kinds;
        v.lambda_lower_bound = lower;
        v.lambda_upper_bound = upper;
        return v;
    }
    double w(const std::vector<float>& x, std::size_t i) const {
        double sum = b[i];
        for (std::size_t j = 0; j < size(); ++j) sum += double(a[i * size() + j]) * x[j];
        return sum;
    }
    /// The largest move one row's projected update would make from x.
    double distance(const std::vector<float>& x) const {
        double d = 0.0;
        for (std::size_t i = 0; i < size(); ++i) {
            const auto [lo, hi] = sv::unilateral_bounds(view(), x, i);
            const double u = std::clamp(x[i] - w(x, i) / a[i * size() + i], double(lo), double(hi));
            d = std::max(d, std::abs(u - x[i]));
        }
        return d;
    }
};

Problem normals(std::vector<float> a, std::vector<float> b) {
    Problem p{std::move(a), std::move(b)};
    for (std::size_t i = 0; i < p.size(); ++i) p.add_normal();
    return p;
}

}  // namespace

TEST(ActiveSetStep, LandsOnTheSolutionOfSmallProblems) {
    struct Case {
        const char* what;
        Problem problem;
        std::vector<float> start;
        std::vector<float> solution;
    };
    Problem cone{{1.0f, 0.9f, 0.9f, 1.0f}, {-1.0f, -2.0f}};
    cone.add_normal();
    cone.add_friction(0, 0.5f);
    // Nearly dependent rows (two contacts of one foot 2 cm apart), which
    // the sweeps close in on by a thousandth a sweep: x = A⁻¹ (-b).
    const float near = 0.999f, reg = 1e-3f;
    const float det = (1.0f + reg) * (1.3f + reg) - near * near;
    const Case cases[] = {
        {"two nearly dependent rows bearing unequal loads",
         normals({1.0f + reg, near, near, 1.3f + reg}, {-1.0f, -1.2f}),
         {1.0f, 0.0f},
         {((1.3f + reg) * 1.0f - near * 1.2f) / det, ((1.0f + reg) * 1.2f - near * 1.0f) / det}},
        // Unbounded, x would be (1, -1); the second row stops at zero and
        // the first bears alone: 2 x1 = 1.
        {"a row that leaves its load to the other", normals({2.0f, 1.0f, 1.0f, 2.0f}, {-1.0f, 1.0f}), {0.2f, 0.3f},
         {0.5f, 0.0f}},
        // Friction at the edge of its cone, x_t = 0.5 x_n, pushed outwards
        // (w_t < 0): w_n = x_n + 0.9 · 0.5 x_n - 1 = 0.
        {"friction carried along its cone", cone, {0.5f, 0.25f}, {1.0f / 1.45f, 0.5f / 1.45f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> x = c.start;
        sv::ActiveSetScratch scratch;
        sv::active_set_step(x.size(), c.problem.a.data(), c.problem.b.data(), x.data(), c.problem.view(), scratch);
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], c.solution[i], 1e-5f) << "row " << i;
    }
}

TEST(ActiveSetStep, KeepsTheBoundsAndNeverMovesAwayFromTheFixedPoint) {
    constexpr int kSeeds = 300;
    int solved = 0;
    for (int seed = 0; seed < kSeeds; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        // Three contacts of a normal and two friction rows, A = J Jᵀ + R from
        // a random J of 9 rows on 6 DOFs: rank deficient but for R.
        Problem p;
        constexpr std::size_t kRows = 9, kDofs = 6;
        std::vector<float> j(kRows * kDofs);
        for (float& e : j) e = unit(rng);
        p.a.assign(kRows * kRows, 0.0f);
        for (std::size_t r = 0; r < kRows; ++r) {
            for (std::size_t s = 0; s < kRows; ++s) {
                for (std::size_t k = 0; k < kDofs; ++k) p.a[r * kRows + s] += j[r * kDofs + k] * j[s * kDofs + k];
            }
            p.a[r * kRows + r] += 0.01f;
        }
        std::vector<float> x(kRows);
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t normal = p.size();
            const float mu = 0.3f + 0.5f * (unit(rng) + 1.0f);
            p.add_normal();
            p.b.push_back(-std::abs(unit(rng)) + 0.3f);
            x[normal] = std::max(0.0f, unit(rng));
            for (int t = 0; t < 2; ++t) {
                p.add_friction(normal, mu);
                p.b.push_back(unit(rng));
                x[p.size() - 1] = std::clamp(unit(rng), -mu * x[normal], mu * x[normal]);
            }
        }
        const double before = p.distance(x);
        sv::ActiveSetScratch scratch;
        sv::active_set_step(kRows, p.a.data(), p.b.data(), x.data(), p.view(), scratch);
        for (std::size_t i = 0; i < kRows; ++i) {
            const auto [lo, hi] = sv::unilateral_bounds(p.view(), x, i);
            EXPECT_TRUE(x[i] >= lo && x[i] <= hi) << "seed " << seed << " row " << i;
        }
        const double after = p.distance(x);
        EXPECT_LE(after, before) << "seed " << seed;
        solved += after < 1e-4 * std::max(before, 1e-3) ? 1 : 0;
    }
    // Most random starts are a few bound changes from the solution.
    EXPECT_GE(solved, kSeeds / 2);
}

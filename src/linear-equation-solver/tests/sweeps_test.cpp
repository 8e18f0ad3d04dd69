/*
 * Runs the sweeps on problems of at most three rows, small enough to work out by hand, and checks
 * the new x together with the reported status. Each problem refers to the test's own vectors, so a
 * step writes straight into the local x and the test reads the result there. Bounds supplies the
 * limits for the bounded problems and reads the current x on every call, which makes the order of
 * the rows visible.
 */
#include "lin_eq_solver/sweeps.hpp"

#include <vorrik_utils/error.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace ls = lin_eq_solver;

namespace {

// Fixed bounds per row, or a friction row bounded by +-mu x[normal].
struct Bounds {
    std::vector<float> lower, upper;
    std::vector<int> normal_of;  // -1: own bounds
    float mu = 0.5f;

    // With mu 0.5 and a normal value of 2 the row gets (-1, 1). A negative normal value would
    // cross the two bounds, which clamp refuses with a panic.
    std::pair<float, float> operator()(Eigen::Index i, const auto& x) const {
        const int k = normal_of[std::size_t(i)];
        if (k >= 0) return {-(x[k] * mu), x[k] * mu};
        return {lower[std::size_t(i)], upper[std::size_t(i)]};
    }
};

// Finite, yet so large that clamping leaves the ordinary updates in these tests as they are.
constexpr float kBig = 3.4028235e38f;

}  // namespace

TEST(Sweeps, EmptyProblemConverges) {
    Eigen::MatrixXf a(0, 0);
    Eigen::VectorXf b(0), x(0), tol(0);
    ls::LinearEquations eq{a, b, x, tol};
    const ls::StepOutcome o = ls::GaussSeidel{}.step(eq);
    EXPECT_EQ(o.max_delta, 0.0f);
    EXPECT_EQ(o.sum_sq_delta, 0.0f);
    EXPECT_EQ(o.status, ls::kConverged);
}

TEST(Sweeps, OneByOneBoundedGaussSeidelClamps) {
    Eigen::MatrixXf a(1, 1);
    a << 2.0f;
    Eigen::VectorXf b(1), x(1), tol(1);
    b << -4.0f;
    x << 0.0f;
    tol << 0.5f;
    ls::MixedDLCP<Bounds> p{a, b, x, Bounds{{0.0f}, {1.0f}, {-1}}, tol};
    // The update is (2 * 0 + 4 - 0) / 2 = 2 and is clamped to 1. The change is measured after the
    // clamp, so it is 1, which is above the tolerance of 0.5.
    const ls::StepOutcome o = ls::GaussSeidel{}.step(p);
    EXPECT_EQ(x[0], 1.0f);
    EXPECT_EQ(o.max_delta, 1.0f);
    EXPECT_EQ(o.status, ls::kNotConverged);
}

TEST(Sweeps, AllSweepKindsReachTheUnboundedSolution) {
    Eigen::MatrixXf a(3, 3);
    a << 4, 1, 0.5, 1, 3, 0.2, 0.5, 0.2, 2;
    const Eigen::VectorXf expected = Eigen::Vector3f(1.0f, -2.0f, 0.5f);
    // The problems are in the form A x + b = 0, hence the minus sign.
    const Eigen::VectorXf b = -(a * expected);
    const Eigen::VectorXf tol = Eigen::VectorXf::Constant(3, 1e-7f);
    const Bounds free{{-kBig, -kBig, -kBig}, {kBig, kBig, kBig}, {-1, -1, -1}};
    auto run = [&](auto sweep) {
        Eigen::VectorXf x = Eigen::VectorXf::Zero(3);
        ls::MixedDLCP<Bounds> p{a, b, x, free, tol};
        for (int k = 0; k < 200; ++k) sweep.step(p);
        return Eigen::VectorXf(x);
    };
    // The matrix is symmetric and positive definite, so over-relaxation converges for factors
    // between 0 and 2, also when they differ by row.
    auto by_row = [](Eigen::Index i) { return i == 1 ? 0.7f : 1.2f; };
    for (const Eigen::VectorXf& x : {run(ls::GaussSeidel{}), run(ls::SoR{1.0f}), run(ls::SoR{1.3f}),
                                     run(ls::DynSoR<decltype(by_row)>{by_row})}) {
        EXPECT_LT((x - expected).cwiseAbs().maxCoeff(), 1e-5f);
    }
    Eigen::VectorXf x = Eigen::VectorXf::Zero(3);
    ls::LinearEquations eq{a, b, x, tol};
    ls::StepOutcome o;
    int steps = 0;
    while ((o = ls::GaussSeidel{}.step(eq)).status != ls::kConverged && steps < 200) ++steps;
    // Floats next to -2 lie more than 1e-7 apart, so convergence here needs row 1 to repeat its
    // value exactly.
    EXPECT_LT(steps, 200);
    EXPECT_LT((x - expected).cwiseAbs().maxCoeff(), 1e-5f);
}

TEST(Sweeps, TangentRowUsesNormalUpdatedEarlierInTheSweep) {
    Eigen::MatrixXf a = Eigen::Matrix2f::Identity();
    Eigen::VectorXf b(2), x(2), tol = Eigen::VectorXf::Zero(2);
    b << -2.0f, -10.0f;  // normal wants 2, tangent wants 10
    x << 0.0f, 0.0f;
    ls::MixedDLCP<Bounds> p{a, b, x, Bounds{{0.0f, 0.0f}, {kBig, 0.0f}, {-1, 0}, 0.5f}, tol};
    ls::GaussSeidel{}.step(p);
    EXPECT_EQ(x[0], 2.0f);
    EXPECT_EQ(x[1], 1.0f);  // mu * 2, not mu * 0
    // clamp_x: a tangent row whose normal is 0 is clamped to 0.
    x << 0.0f, 5.0f;
    // Row 1 gets the bounds -0 and 0, which compare as equal and so pass the check in clamp.
    p.clamp_x();
    EXPECT_EQ(x[1], 0.0f);
}

TEST(Sweeps, NonFiniteUpdateStopsWithStatusTwoAndKeepsX) {
    Eigen::MatrixXf a(2, 2);
    a << 1, 0, 0, 0;  // zero diagonal on row 1
    Eigen::VectorXf b(2), tol = Eigen::VectorXf::Zero(2);
    b << -1.0f, -1.0f;
    const Bounds bounds{{-kBig, -kBig}, {kBig, kBig}, {-1, -1}};
    // Sets x anew for each run, since row 0 has already moved to 1 when row 1 divides 1 by 0 and
    // stops the sweep. Only x[1] is therefore expected to keep its value.
    auto check = [&](auto sweep, auto& problem, Eigen::VectorXf& x) {
        x << 0.0f, 7.0f;
        EXPECT_EQ(sweep.step(problem).status, ls::kNonFinite);
        EXPECT_EQ(x[1], 7.0f);
    };
    Eigen::VectorXf x(2);
    ls::MixedDLCP<Bounds> p{a, b, x, bounds, tol};
    check(ls::GaussSeidel{}, p, x);
    check(ls::SoR{1.0f}, p, x);
    ls::LinearEquations eq{a, b, x, tol};
    check(ls::GaussSeidel{}, eq, x);
}

TEST(Sweeps, CrossedOrNaNBoundsFailClamp) {
    Eigen::MatrixXf a = Eigen::MatrixXf::Identity(1, 1);
    Eigen::VectorXf b = Eigen::VectorXf::Zero(1), x = Eigen::VectorXf::Zero(1), tol = Eigen::VectorXf::Zero(1);
    for (const auto& [lo, hi] : {std::pair{1.0f, 0.0f}, std::pair{std::numeric_limits<float>::quiet_NaN(), 1.0f}}) {
        ls::MixedDLCP<Bounds> p{a, b, x, Bounds{{lo}, {hi}, {-1}}, tol};
        EXPECT_THROW(p.clamp_x(), vorrik_utils::Panic);
        // The update itself is 0 and finite, so the sweep gets as far as the clamp, which throws
        // before x is stored.
        EXPECT_THROW(ls::GaussSeidel{}.step(p), vorrik_utils::Panic);
    }
}

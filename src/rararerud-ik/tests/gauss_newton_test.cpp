/*
 * Checks the Gauss-Newton solver on small arms: its convergence rate near a solution, the cases
 * where it takes no step, and its behaviour at a joint limit and at a singular pose. The solve
 * helper passes a tiny tolerance, so the iteration budget decides how many steps run. error_table
 * builds on that to read the residual after each step count.
 */
#include "test_support/ik_arm.hpp"

#include <rararerud_ik/gauss_newton.hpp>

#include <gtest/gtest.h>

namespace {

using namespace rararerud_ik::testing;
using namespace rararerud_ik::gauss_newton;
using rararerud_ik::utils::SolverTarget;

IkResult solve(Arm& arm, std::span<const float> start, const SolverTarget& target, std::size_t max_iter,
               float step_size) {
    // At 1e-9 the tolerance lies below ordinary float rounding of a pose error, so a solve near a
    // solution is not cut short before max_iter.
    return gauss_newton_ik(arm.viewer, arm.chain, start, arm.frame(), target,
                           GaussNewtonIkSolver{max_iter, step_size, 1e-9f}, vorrik_utils::mem::mem_pool());
}

// The error norm after k steps, k = 0, 1, ...
std::vector<float> error_table(Arm& arm, std::span<const float> start, const SolverTarget& target, float step_size,
                               std::size_t steps) {
    std::vector<float> out;
    // Each entry is a fresh solve from the same start with a budget of k, so the table has steps +
    // 1 entries and entry 0 is the error of the start itself.
    for (std::size_t k = 0; k <= steps; ++k) out.push_back(solve(arm, start, target, k, step_size).residual);
    return out;
}

TEST(GaussNewton, ErrorShrinksQuadraticallyWithFullStepsAndHalvesWithHalfSteps) {
    Arm arm;
    std::mt19937 rng(7);
    int failures = 0;
    for (int trial = 0; trial < 20; ++trial) {
        const Pose goal = arm.effector_at(arm.random_inside_limits(rng));
        const SolverTarget target{goal.rotation, goal.translation};
        // Near a solution: a start 0.05 rad from a configuration reaching the target.
        std::vector<float> solution = kArmStart;
        const auto solved = gauss_newton_ik(arm.viewer, arm.chain, kArmStart, arm.frame(), target,
                                            GaussNewtonIkSolver{200, 0.5f, 1e-6f}, vorrik_utils::mem::mem_pool());
        // A solve that ends short gives no solution to start near, so the trial is skipped.
        if (solved.residual > 1e-5f) continue;
        solution.assign(solved.positions->begin(), solved.positions->end());
        bool inside = true;
        for (std::size_t i = 0; i < solution.size(); ++i) {
            // The 0.1 margin exceeds the 0.05 perturbation below, which keeps every start at least
            // 0.05 inside its limits; clamping at a bound would spoil the measured rate.
            inside &= solution[i] > kArmJoints[i].lower + 0.1f && solution[i] < kArmJoints[i].upper - 0.1f;
        }
        if (!inside) continue;
        std::vector<float> start = solution;
        for (float& v : start) v += std::uniform_real_distribution<float>(-0.05f, 0.05f)(rng);

        const auto full = error_table(arm, start, target, 1.0f, 3);
        // e(k+1) ≤ C·e(k)² while the error is well above float rounding; a
        // linear rate of even 0.1 would need C = 1000 at e = 1e-4.
        for (std::size_t k = 0; k + 1 < full.size(); ++k) {
            if (full[k] < 1e-4f) break;
            // The bound demands progress only below an error of 0.02, where 50·e² < e: an error of
            // 0.01 may leave at most 0.005, and 0.001 at most 0.00005.
            if (full[k + 1] > 50.0f * full[k] * full[k]) ++failures;
        }
        const auto half = error_table(arm, start, target, 0.5f, 6);
        for (std::size_t k = 3; k + 1 < half.size(); ++k) {
            // A half step removes half of the linearised error, so 0.01 should become about 0.005.
            // The first three ratios are not checked, as curvature still counts there; the rest
            // must lie within 0.45 to 0.55.
            const float ratio = half[k + 1] / half[k];
            if (std::abs(ratio - 0.5f) > 0.05f) ++failures;
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(GaussNewton, NoStepsForZeroIterationsOrASolvedStartAndTheLastIterateIsReported) {
    Arm arm;
    const Pose start_pose = arm.effector_at(kArmStart);
    const SolverTarget away{start_pose.rotation, start_pose.translation + Eigen::Vector3f(0.1f, 0.0f, 0.0f)};
    const IkResult none = solve(arm, kArmStart, away, 0, 0.5f);
    EXPECT_EQ(none.iterations, 0u);
    EXPECT_EQ(*none.positions, kArmStart);
    // Only the position differs, by 0.1 along x, so the norm over all six rows is 0.1.
    EXPECT_FLOAT_EQ(none.residual, 0.1f);
    const IkResult solved = gauss_newton_ik(arm.viewer, arm.chain, kArmStart, arm.frame(),
                                            {start_pose.rotation, start_pose.translation},
                                            GaussNewtonIkSolver{100, 0.5f, 1e-3f}, vorrik_utils::mem::mem_pool());
    EXPECT_EQ(solved.iterations, 0u);
    EXPECT_EQ(*solved.positions, kArmStart);
}

TEST(GaussNewton, TargetBeyondALimitLeavesTheCoordinateOnItsBound) {
    Arm arm(limited_hinge_world(), "tip");
    for (const float angle : {1.5f, -2.0f}) {
        const std::vector<float> start{0.0f};
        const SolverTarget target{std::nullopt, Eigen::Vector3f(std::cos(angle), std::sin(angle), 0.0f)};
        const IkResult result = solve(arm, start, target, 100, 0.5f);
        EXPECT_EQ((*result.positions)[0], angle > 0 ? 1.0f : -1.0f);
        // On the unit circle the target at 1.5 is 2·sin(0.25) ≈ 0.49 from the point at the bound
        // 1.0, so a clamped solve must still report a clear error.
        EXPECT_GT(result.residual, 0.1f);
    }
}

TEST(GaussNewton, AtAStretchedSingularityOnlyTheOtherDirectionsMove) {
    // Two hinges about z, links 1 m along x, stretched out along x.
    auto tip = at(link("tip"), {1.0f, 0.0f, 0.0f});
    auto outer = weighted(with_joint(at(link("o"), {1.0f, 0.0f, 0.0f}), "jo"));
    outer.children = {tip};
    auto inner = weighted(with_joint(link("i"), "ji"));
    inner.children = {outer};
    Arm arm(world_of({body(inner)}), "tip");
    const std::vector<float> start{0.0f, 0.0f};
    // Further along its own line, and to the side.
    const IkResult along = solve(arm, start, {std::nullopt, Eigen::Vector3f(3.0f, 0.0f, 0.0f)}, 1, 1.0f);
    // Both hinges can move the tip only along y here, with columns (0, 2, 0) and (0, 1, 0). The
    // error (1, 0, 0) is orthogonal to both, so the start must come back exactly.
    EXPECT_EQ(*along.positions, start);
    const IkResult aside = solve(arm, start, {std::nullopt, Eigen::Vector3f(2.0f, 0.1f, 0.0f)}, 1, 1.0f);
    EXPECT_NE(*aside.positions, start);
}

}  // namespace

// The projected sweeps stop only once a stack's impulses are near their
// fixed point, not when one sweep from a nearly right warm start changes
// them little, and once they only repeat a rounding.

#include "island_fixture.hpp"

#include "rararerud_core/solver/dense.hpp"
#include "rararerud_core/solver/fixed_point_stop.hpp"
#include "rararerud_core/solver/sparse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace st = solver_test;
namespace sv = rararerud_core::solver;

namespace {

constexpr float kG = 9.81f;

/// `boxes` unit masses moving up and down, each resting on the one below
/// and the first on the ground, under gravity; row k carries the boxes from
/// k up, so at rest its impulse is (boxes − k)·g·h. The warm start is that
/// off by `error` times the largest impulse along the stack's slowest
/// mode, the one the sweeps shrink least.
st::IslandData stack(std::size_t boxes, float error) {
    st::IslandData d;
    for (std::size_t k = 0; k < boxes; ++k) {
        d.block_rows.push_back(k + 1);
        d.block_elements.push_back(k + 1);
        d.row_to_block.push_back(k);
        d.parents.push_back(algebra_sparse::kNoParent);
        d.mass.push_back(1.0f);
        d.v.push_back(0.0f);
        d.acceleration.push_back(0.0f);
        d.explicit_force.push_back(0.0f);
        d.explicit_acceleration.push_back(-kG);
        d.bias_force.push_back(0.0f);
    }
    d.dt = 0.002f;
    for (std::size_t k = 0; k < boxes; ++k) {
        st::Row row = k == 0 ? st::Row{{0}, {1.0f}} : st::Row{{k - 1, k}, {-1.0f, 1.0f}};
        const float mode = std::sin(std::numbers::pi_v<float> * float(k + 1) / float(boxes + 1));
        const float warm = float(boxes - k) * kG * d.dt + error * float(boxes) * kG * d.dt * mode;
        d.add_unilateral(std::move(row), sv::UnilateralRowKind::normal(), 0.0f, st::kBig, 0.0f, 0.0f, 0.0f, warm);
    }
    d.options = {.max_iterations = 1000, .relaxation = 1.0f, .tolerance = 1e-3f, .solver_type = sv::SolverType::PGS};
    return d;
}

using Backend = std::function<sv::IslandSolverOutput(sv::ImpulseDynamicSystem&)>;

}  // namespace

TEST(StackConvergence, SweepsFromANearlyRightWarmStartGoOnUntilTheStackIsNearItsFixedPoint) {
    // A warm start 1 % or 3 % off: every row's change in the first sweeps
    // is within its tolerance, and the sweeps stopped there, as far off.
    struct Case {
        std::size_t boxes;
        float error;
    };
    const Backend dense = [](sv::ImpulseDynamicSystem& s) { return sv::solve_dense(s); };
    const Backend sparse = [](sv::ImpulseDynamicSystem& s) { return sv::solve_sparse(s); };
    for (const Case c : {Case{3, 0.01f}, Case{3, 0.03f}, Case{5, 0.03f}}) {
        for (const Backend& backend : {dense, sparse}) {
            st::IslandData d = stack(c.boxes, c.error);
            sv::ImpulseDynamicSystem system = d.system(vorrik_utils::mem::mem_pool());
            const sv::IslandSolverOutput out = backend(system);
            const float largest = float(c.boxes) * kG * d.dt;
            float worst = 0.0f;
            for (std::size_t k = 0; k < c.boxes; ++k) {
                worst = std::max(worst, std::abs(d.lambda[k] - float(c.boxes - k) * kG * d.dt));
            }
            EXPECT_LT(worst, 2.0f * d.options.tolerance * largest) << c.boxes << " boxes, " << c.error;
            EXPECT_LT(out.unilateral_iter_result.num_iter, d.options.max_iterations);
        }
    }
}

TEST(StackConvergence, SweepsAskedPastAFloatsResolutionStopOnceTheyOnlyRound) {
    // At 1e-10 neither a row's own tolerance nor the distance left can be
    // met in single precision: the sweeps end once they repeat a rounding.
    const Backend dense = [](sv::ImpulseDynamicSystem& s) { return sv::solve_dense(s); };
    const Backend sparse = [](sv::ImpulseDynamicSystem& s) { return sv::solve_sparse(s); };
    for (const Backend& backend : {dense, sparse}) {
        st::IslandData d = stack(3, 0.03f);
        d.options.tolerance = 1e-10f;
        sv::ImpulseDynamicSystem system = d.system(vorrik_utils::mem::mem_pool());
        const sv::IslandSolverOutput out = backend(system);
        const float largest = 3.0f * kG * d.dt;
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(d.lambda[k], float(3 - k) * kG * d.dt, 1e-5f * largest) << k;
        }
        EXPECT_LT(out.unilateral_iter_result.num_iter, d.options.max_iterations);
    }
}

TEST(FixedPointStop, IsNearOnlyWhenTheChangesShrinkFastEnoughForTheDistanceLeftOrAreRounding) {
    using R = sv::StopReason;
    const std::vector<float> impulses{-4.0f, 2.0f};  // the largest by size, 4
    struct Case {
        std::vector<float> changes;
        bool near;
        R reason;
    };
    const Case cases[] = {
        {{0.0f}, true, R::kNoChange},                  // nothing moves
        {{1e-4f}, false, R::kNotShrinking},            // one sweep tells no rate
        {{1e-3f, 1e-3f}, false, R::kNotShrinking},     // not shrinking
        {{1e-3f, 2e-3f}, false, R::kNotShrinking},     // growing
        {{4e-3f, 2e-3f}, true, R::kContracted},        // halving: 2e-3 left, within 1e-3 of 4
        {{1e-3f, 0.99e-3f}, false, R::kFar},           // 0.099 left
        {{4e-3f, 3e-3f}, false, R::kFar},              // 9e-3 left
        {{1e-5f, 1e-5f}, true, R::kRepeatedRounding},  // the same rounding again: within 64 float steps of 4, 3.1e-5
        {{1e-5f, 1.01e-5f}, false, R::kNotShrinking},  // growing, however little, past 8 float steps of 4, 3.8e-6
        {{1e-6f, 1.01e-6f}, true, R::kRounding},       // growing, but within 8 float steps of 4
    };
    for (const Case& c : cases) {
        sv::FixedPointStop stop;
        bool near = false;
        for (const float change : c.changes) near = stop.near(change, impulses, 1e-3f);
        EXPECT_EQ(near, c.near) << c.changes.back();
        EXPECT_EQ(stop.reason(), c.reason) << c.changes.back();
    }
    // Sweeps that run forward and back in turn are judged a pair at a time.
    const Case pairs[] = {
        {{0.0f}, true, R::kNoChange},                                      // nothing moves, whichever sweep
        {{4e-3f, 2e-3f}, false, R::kNotShrinking},                         // halving, but one pair tells no rate
        {{4e-3f, 1e-3f, 2e-3f, 0.5e-3f}, true, R::kContracted},            // pairs halve: 1.25e-3 left
        {{4e-3f, 1e-3f, 2e-3f}, false, R::kMidPeriod},                     // the first sweep of a pair
        {{4e-3f, 1e-3f, 3e-3f, 0.9e-3f}, false, R::kFar},                  // 0.9 a pair: 35e-3 left
        {{4e-3f, 5e-6f, 1e-5f, 5e-6f}, true, R::kRepeatedRounding},        // the backward sweeps repeat a rounding
        {{1e-6f, 2e-6f}, true, R::kRounding},                              // a pair flipping the last bits: within rounding
        {{1e-6f}, false, R::kMidPeriod},                                   // the first sweep of a pair, even within rounding
    };
    for (const Case& c : pairs) {
        sv::FixedPointStop stop(2);
        bool near = false;
        for (const float change : c.changes) near = stop.near(change, impulses, 1e-3f);
        EXPECT_EQ(near, c.near) << c.changes.size() << " sweeps, last " << c.changes.back();
        EXPECT_EQ(stop.reason(), c.reason) << c.changes.size() << " sweeps, last " << c.changes.back();
    }
    // A sweep whose rows did not all settle is not judged.
    sv::FixedPointStop stop;
    EXPECT_FALSE(stop.converged(false, 0.0f, impulses, 1e-3f));
    EXPECT_EQ(stop.reason(), R::kRowsUnsettled);
}

TEST(StackConvergence, ATallStackSweptForwardAndBackIsMixedToItsFixedPointInAFewOfThePlainSweeps) {
    // Twenty boxes contract by under 1 % a sweep along the slowest mode: the
    // sparse back end mixes the impulses over the sweeps, the dense one
    // sweeps plainly (590 sweeps), and both end near the fixed point.
    const Backend dense = [](sv::ImpulseDynamicSystem& s) { return sv::solve_dense(s); };
    const Backend sparse = [](sv::ImpulseDynamicSystem& s) { return sv::solve_sparse(s); };
    std::vector<std::uint64_t> sweeps;
    for (const Backend& backend : {dense, sparse}) {
        st::IslandData d = stack(20, 0.03f);
        d.options.max_iterations = 5000;
        sv::ImpulseDynamicSystem system = d.system(vorrik_utils::mem::mem_pool());
        sweeps.push_back(backend(system).unilateral_iter_result.num_iter);
        const float largest = 20.0f * kG * d.dt;
        float worst = 0.0f;
        for (std::size_t k = 0; k < 20; ++k) worst = std::max(worst, std::abs(d.lambda[k] - float(20 - k) * kG * d.dt));
        EXPECT_LT(worst, 2.0f * d.options.tolerance * largest) << sweeps.size();
    }
    EXPECT_LT(sweeps[1] * 4, sweeps[0]);
}

/*
 * Runs the dense and the sparse island solver on the same problems and holds their impulses,
 * velocities and reports against each other, against closed forms and against the complementarity
 * conditions. A test builds an island, and solve() runs a back end on its own copy, so the
 * original remains as the state before the step. Small hand-built islands pin down warm starts,
 * relaxation and clamping; spoiled ones pin down failures. The last tests look below the back
 * ends, at the column tolerances and at the half-solved response rows.
 */
#include "island_fixture.hpp"

#include "rararerud_core/solver/dense.hpp"
#include "rararerud_core/solver/primal_newton.hpp"
#include "rararerud_core/solver/sparse.hpp"

#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <functional>
#include <limits>

namespace st = solver_test;
namespace sv = rararerud_core::solver;

namespace {

using Backend = std::function<sv::IslandSolverOutput(sv::ImpulseDynamicSystem&)>;
const Backend kDense = [](sv::ImpulseDynamicSystem& s) { return sv::solve_dense(s); };
const Backend kSparse = [](sv::ImpulseDynamicSystem& s) { return sv::solve_sparse(s); };

// The island as the back end left it, with impulses, velocity and acceleration written in place,
// next to the solver's report.
struct Solved {
    st::IslandData data;
    sv::IslandSolverOutput output;
};

// Takes the island by value: the system works on this copy's vectors, so the caller's island keeps
// its starting velocity and warm start and can serve the next back end.
Solved solve(st::IslandData data, const Backend& backend) {
    auto& pool = vorrik_utils::mem::mem_pool();
    sv::ImpulseDynamicSystem system = data.system(pool);
    const sv::IslandSolverOutput output = backend(system);
    return {std::move(data), output};
}

// Walks the length of a, so b must be at least as long; two empty vectors differ by 0.
float max_abs_diff(const std::vector<float>& a, const std::vector<float>& b) {
    float m = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
    return m;
}

// Velocity-level residual of every row at the solution: J v + bias + R lambda.
void expect_complementarity(const st::IslandData& before, const Solved& s, float tol) {
    // d holds the solved impulses and velocity, while before supplies only the starting velocity
    // that the bounce term needs.
    const st::IslandData& d = s.data;
    auto dot = [](const st::Row& r, const std::vector<float>& x) {
        float sum = 0.0f;
        for (std::size_t p = 0; p < r.cols.size(); ++p) sum += r.values[p] * x[r.cols[p]];
        return sum;
    };
    for (std::size_t i = 0; i < d.uni_rows.size(); ++i) {
        const float lambda = d.lambda[i];
        float lo = d.lower[i], hi = d.upper[i];
        // A tangent row's range follows from the solved impulse of its normal row, not from its
        // stored bounds: a normal impulse of 2 with friction 0.5 allows -1 to 1.
        if (d.kinds[i].is_tangent()) {
            const float normal = d.lambda[d.kinds[i].normal_jacobi_index];
            lo = -(normal * d.kinds[i].friction);
            hi = normal * d.kinds[i].friction;
        }
        ASSERT_GE(lambda, lo - 1e-6f) << i;
        ASSERT_LE(lambda, hi + 1e-6f) << i;
        // Bounciness multiplies the row velocity from before the step. An approach at -1 with
        // bounciness 0.5 adds -0.5, so with no other terms a free row ends at a velocity of 0.5.
        const float w = dot(d.uni_rows[i], d.v) + d.position_error[i] + d.bounciness[i] * dot(d.uni_rows[i], before.v) +
                        d.add[i] * lambda;
        // Strictly between its bounds the impulse could still move either way, so nothing may be
        // left over.
        if (lambda > lo + 1e-5f && lambda < hi - 1e-5f) {
            EXPECT_NEAR(w, 0.0f, tol) << "free row " << i;
        }
        // At the lower bound a positive residual is allowed, as it asks for less impulse than the
        // bound permits. A range of zero width, such as a tangent row under an idle normal, is
        // left out because its residual may have either sign.
        if (lambda <= lo + 1e-5f && lo < hi) {
            EXPECT_GE(w, -tol) << "row at lower bound " << i;
        }
        // The mirror case: the row would need more impulse than it may have, so the residual may
        // only be negative.
        if (lambda >= hi - 1e-5f && lo < hi) {
            EXPECT_LE(w, tol) << "row at upper bound " << i;
        }
    }
    // Equality rows have neither bounds nor a bounce term, so their residual must vanish whatever
    // the impulse is.
    for (std::size_t i = 0; i < d.eq_rows.size(); ++i) {
        const float w = dot(d.eq_rows[i], d.v) + d.eq_position_error[i] + d.eq_add[i] * d.eq_lambda[i];
        EXPECT_NEAR(w, 0.0f, tol) << "equality row " << i;
    }
}

// Recipe for one random island: the seed makes it repeatable, groups lists the DOFs of each block,
// and the three counts say how many constraints of each sort are added.
struct IslandCase {
    unsigned seed;
    std::vector<std::size_t> groups;
    std::size_t contacts, limits, equalities;
    sv::SolverType type;
    float relaxation;
};

const IslandCase kIslands[] = {
    {1, {3}, 2, 1, 0, sv::SolverType::PGS, 1.0f},
    {2, {6, 6}, 4, 2, 2, sv::SolverType::PGS, 1.0f},
    {3, {1, 2, 3, 6}, 6, 3, 3, sv::SolverType::PVSOR, 1.0f},
    {4, {6, 6, 6}, 8, 4, 4, sv::SolverType::PSOR, 1.2f},
    {5, {12}, 3, 0, 5, sv::SolverType::PSOR, 0.8f},
    {6, {4, 4}, 0, 0, 4, sv::SolverType::PGS, 1.0f},
    // Few rows against a large block: the dense back end solves with the
    // block factors instead of inverting.
    {7, {16}, 0, 2, 1, sv::SolverType::PGS, 1.0f},
    {8, {3, 20}, 0, 3, 0, sv::SolverType::PVSOR, 1.0f},
    // Rows beyond four blocks of eight and not a multiple of eight, and an
    // island of more DOFs than a row's bit mask holds.
    {9, {20, 8}, 14, 3, 2, sv::SolverType::PGS, 1.0f},
    {10, {40, 30}, 12, 5, 0, sv::SolverType::PGS, 1.0f},
};

}  // namespace

TEST(Backends, DenseAndSparseReachTheSameComplementaritySolution) {
    for (const IslandCase& c : kIslands) {
        st::IslandData island = st::random_island(c.seed, c.groups, c.contacts, c.limits, c.equalities);
        // With zero tolerance and a high cap, neither back end stops early on a loose criterion,
        // so what differs is rounding and not the stopping point.
        island.options = {.max_iterations = 4000, .relaxation = c.relaxation, .tolerance = 0.0f, .solver_type = c.type};
        const Solved dense = solve(island, kDense);
        const Solved sparse = solve(island, kSparse);
        SCOPED_TRACE(c.seed);
        EXPECT_LT(max_abs_diff(dense.data.lambda, sparse.data.lambda), 2e-3f);
        EXPECT_LT(max_abs_diff(dense.data.eq_lambda, sparse.data.eq_lambda), 2e-3f);
        EXPECT_LT(max_abs_diff(dense.data.v, sparse.data.v), 2e-3f);
        // Acceleration is a velocity change divided by dt, so the velocity tolerance is divided by
        // dt as well.
        EXPECT_LT(max_abs_diff(dense.data.acceleration, sparse.data.acceleration), 2e-3f / island.dt);
        expect_complementarity(island, dense, 2e-3f);
        expect_complementarity(island, sparse, 2e-3f);
        for (const Solved* s : {&dense, &sparse}) {
            EXPECT_EQ(s->output.num_unilateral_rows, island.uni_rows.size());
            EXPECT_EQ(s->output.num_equality_rows, island.eq_rows.size());
        }
        // The dense back end flags only a non-finite stop; reaching the cap is not one.
        EXPECT_FALSE(dense.output.unilateral_iter_result.discoverage);
        EXPECT_FALSE(dense.output.equality_iter_result.discoverage);
    }
}

TEST(Backends, WithoutRowsVelocityIsTheDampedFreeVelocity) {
    st::IslandData island = st::random_island(7, {2, 3}, 0, 0, 0);
    const Eigen::MatrixXf m = island.dense_mass();
    // Maps the vector's own storage without copying, which is why it needs a non-const vector.
    // Assigning the result to a VectorXf, as for v0, makes a copy.
    const auto map = [](std::vector<float>& x) { return Eigen::Map<Eigen::VectorXf>(x.data(), Eigen::Index(x.size())); };
    const Eigen::VectorXf v0 = map(island.v);
    // Without constraints the step solves M acc = M a + f - c, the explicit acceleration entering
    // through the mass matrix like a force.
    const Eigen::VectorXf expected_acc =
        m.inverse() * (m * map(island.explicit_acceleration) + map(island.explicit_force) - map(island.bias_force));
    for (const Backend& backend : {kDense, kSparse}) {
        Solved s = solve(island, backend);
        EXPECT_LT((map(s.data.acceleration) - expected_acc).cwiseAbs().maxCoeff(), 1e-3f);
        EXPECT_LT((map(s.data.v) - (v0 + island.dt * expected_acc)).cwiseAbs().maxCoeff(), 1e-5f);
        // With no rows there is nothing to sweep, so both families must report zero iterations,
        // not one empty sweep.
        EXPECT_EQ(s.output.unilateral_iter_result.num_iter, 0u);
        EXPECT_EQ(s.output.equality_iter_result.num_iter, 0u);
        EXPECT_EQ(s.output.num_unilateral_rows + s.output.num_equality_rows, 0u);
    }
}

TEST(Backends, WithoutRowsJointDampingActsOnTheVelocityTheStepStartsWith) {
    // Implicit joint damping: (M + dt D) v' = M v + dt (M a + f - c), with
    // D = diag(d_j M_jj).
    st::IslandData island = st::random_island(9, {2, 3}, 0, 0, 0);
    // One coefficient for each of the 2 + 3 DOFs, all different, so that a value applied to the
    // wrong DOF shows up in the result.
    island.joint_damping = {3.0f, 0.5f, 8.0f, 1.0f, 20.0f};
    const Eigen::MatrixXf m = island.dense_mass();
    const auto map = [](std::vector<float>& x) { return Eigen::Map<Eigen::VectorXf>(x.data(), Eigen::Index(x.size())); };
    const Eigen::VectorXf v0 = map(island.v);
    // The coefficients are relative to the mass diagonal: 3 on a diagonal entry of 2 gives a
    // damping of 6.
    const Eigen::VectorXf d = map(island.joint_damping).cwiseProduct(m.diagonal());
    const Eigen::MatrixXf damped = m + island.dt * Eigen::MatrixXf(d.asDiagonal());
    const Eigen::VectorXf expected_v =
        damped.inverse() * (m * v0 + island.dt * (m * map(island.explicit_acceleration) + map(island.explicit_force) -
                                                  map(island.bias_force)));
    // The primal Newton solver joins in here because it must treat joint damping the same way when
    // there are no rows.
    const Backend newton = [](sv::ImpulseDynamicSystem& s) { return sv::solve_primal_newton(s, 0); };
    for (const Backend& backend : {kDense, kSparse, newton}) {
        Solved s = solve(island, backend);
        EXPECT_LT((map(s.data.v) - expected_v).cwiseAbs().maxCoeff(), 1e-5f);
        // The reported acceleration must be the one that carries v0 to the damped velocity, so
        // damping counts as part of it.
        EXPECT_LT((map(s.data.acceleration) - (expected_v - v0) / island.dt).cwiseAbs().maxCoeff(), 1e-3f);
    }
}

TEST(Backends, SingleContactStopsTheApproachAndReleasesASeparation) {
    // One DOF of mass 2: an impulse of 2 stops a velocity of -1.
    struct Case {
        float v;
        float warm;
        float expected_lambda;
        float expected_v;
    };
    // The warm start of 7 leaves a velocity of -1 + 7/2 = 2.5, and the update 7 - 2 · 2.5 = 2
    // takes the excess back. In the separating case 3 gives 1 + 3/2 = 2.5, and 3 - 5 = -2 is
    // clamped to 0, which restores the free velocity of 1.
    for (const Case c : {Case{-1.0f, 0.0f, 2.0f, 0.0f}, Case{-1.0f, 7.0f, 2.0f, 0.0f}, Case{1.0f, 3.0f, 0.0f, 1.0f}}) {
        st::IslandData d;
        d.block_rows = {0, 1};
        // Block offsets start at 0 and end at the total, so one block has two entries: one row and
        // one stored mass element.
        d.block_elements = {0, 1};
        d.row_to_block = {0};
        d.parents = {algebra_sparse::kNoParent};
        d.mass = {2.0f};
        d.v = {c.v};
        d.acceleration = {0.0f};
        d.explicit_force = {0.0f};
        d.explicit_acceleration = {0.0f};
        d.bias_force = {0.0f};
        d.add_unilateral({{0}, {1.0f}}, sv::UnilateralRowKind::normal(), 0.0f, st::kBig, 0.0f, 0.0f, 0.0f, c.warm);
        d.options.tolerance = 1e-4f;
        for (const Backend& backend : {kDense, kSparse}) {
            const Solved s = solve(d, backend);
            EXPECT_FLOAT_EQ(s.data.lambda[0], c.expected_lambda);
            EXPECT_NEAR(s.data.v[0], c.expected_v, 1e-6f);
            EXPECT_NEAR(s.data.acceleration[0], (c.expected_v - c.v) / d.dt, 1e-4f);
            // A sweep that answers the row, one back that changes it by a
            // float's rounding at most, and one that changes nothing.
            EXPECT_LE(s.output.unilateral_iter_result.num_iter, 3u);
        }
    }
}

TEST(Backends, RelaxationScalesTheStepOfEachRowKindItsOwnWay) {
    // Two DOFs of mass 2: DOF 0 approaching a contact at -1, DOF 1 sliding
    // along it at 1. A full step is an impulse of 2 on the normal row and of
    // -2 on the tangent row, well inside its friction bounds.
    struct Case {
        sv::SolverType type;
        float relaxation;
        float normal, tangent;
    };
    // PGS ignores the factor of 1.7. PSOR scales both rows, so 0.25 turns 2 and -2 into 0.5 and
    // -0.5. PVSOR at 1.0 takes half the step on the normal row and the whole step on the tangent
    // row.
    const Case cases[] = {{sv::SolverType::PGS, 1.7f, 2.0f, -2.0f},
                          {sv::SolverType::PSOR, 1.0f, 2.0f, -2.0f},
                          {sv::SolverType::PSOR, 0.25f, 0.5f, -0.5f},
                          {sv::SolverType::PVSOR, 1.0f, 1.0f, -2.0f}};
    for (const Case& c : cases) {
        st::IslandData d;
        d.block_rows = {0, 1, 2};
        d.block_elements = {0, 1, 2};
        d.row_to_block = {0, 1};
        d.parents = {algebra_sparse::kNoParent, algebra_sparse::kNoParent};
        d.mass = {2.0f, 2.0f};
        d.v = {-1.0f, 1.0f};
        d.acceleration = d.explicit_force = d.explicit_acceleration = d.bias_force = {0.0f, 0.0f};
        d.add_unilateral({{0}, {1.0f}}, sv::UnilateralRowKind::normal(), 0.0f, st::kBig, 0.0f, 0.0f);
        // The zero bounds given here do not hold the row; its range is 10 times the normal impulse
        // to either side. Even the smallest normal impulse, 0.5, allows -5 to 5. The normal row
        // has to be answered first, since its impulse starts at zero and would leave no range.
        d.add_unilateral({{1}, {1.0f}}, sv::UnilateralRowKind::coulomb_tangent(0, 10.0f), 0.0f, 0.0f, 0.0f, 0.0f);
        // A single sweep, since further ones would close in on the same solution and hide the
        // relaxation.
        d.options = {.max_iterations = 1, .relaxation = c.relaxation, .tolerance = 0.0f, .solver_type = c.type};
        for (const Backend& backend : {kDense, kSparse}) {
            const Solved s = solve(d, backend);
            EXPECT_NEAR(s.data.lambda[0], c.normal, 1e-6f) << sv::debug_name(c.type);
            EXPECT_NEAR(s.data.lambda[1], c.tangent, 1e-6f) << sv::debug_name(c.type);
        }
    }
}

TEST(Backends, NoIterationsOnlyClampsAndAppliesTheWarmStart) {
    st::IslandData island = st::random_island(8, {3, 3}, 0, 2, 2);
    island.lambda = {5.0f, -5.0f};  // bounds [-0.3, 0.4]
    island.eq_lambda = {0.25f, -0.5f};
    // With no sweeps, the result shows just what is done to the warm start before the first one.
    island.options.max_iterations = 0;
    const Solved dense = solve(island, kDense);
    const Solved sparse = solve(island, kSparse);
    EXPECT_EQ(dense.data.lambda, (std::vector<float>{0.4f, -0.3f}));
    EXPECT_EQ(sparse.data.lambda, dense.data.lambda);
    // Equality impulses have no bounds, so the warm start must come through exactly, bit for bit.
    EXPECT_EQ(sparse.data.eq_lambda, island.eq_lambda);
    EXPECT_EQ(dense.data.eq_lambda, island.eq_lambda);
    // The velocities must agree as well: both back ends apply the clamped impulses, not the ones
    // passed in.
    EXPECT_LT(max_abs_diff(dense.data.v, sparse.data.v), 1e-5f);
    for (const Solved* s : {&dense, &sparse}) {
        for (const sv::IslandIterationResult& r : {s->output.unilateral_iter_result, s->output.equality_iter_result}) {
            EXPECT_EQ(r.num_iter, 0u);
            EXPECT_EQ(r.residual, 0.0f);
            // The sparse back end flags a family with rows that never converged.
            EXPECT_EQ(r.discoverage, s == &sparse);
        }
    }
}

TEST(Backends, NonFiniteUpdateIsReportedAlikeAndNeverReachesTheState) {
    // A row without entries has a zero Delassus diagonal: its update is not finite.
    struct Case {
        const char* name;
        bool unilateral;
    };
    for (const Case c : {Case{"unilateral", true}, Case{"equality", false}}) {
        st::IslandData island = st::random_island(9, {3}, 0, 0, 0);
        if (c.unilateral) {
            // The warm start of 0.25 lies inside the bounds of -1 to 1, so clamping leaves it
            // alone and a later change could only come from the bad update.
            island.add_unilateral({}, sv::UnilateralRowKind::normal(), -1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.25f);
        } else {
            island.add_equality({}, 0.5f, 0.0f, 0.25f);
        }
        for (const Backend& backend : {kDense, kSparse}) {
            SCOPED_TRACE(c.name);
            const Solved s = solve(island, backend);
            const sv::IslandIterationResult r =
                c.unilateral ? s.output.unilateral_iter_result : s.output.equality_iter_result;
            // The sweep that meets the non-finite update counts as an iteration, but its residual
            // is reported as 0 and only the flag tells of the failure.
            EXPECT_EQ(r.num_iter, 1u);
            EXPECT_EQ(r.residual, 0.0f);
            EXPECT_TRUE(r.discoverage);
            // Compared exactly: the impulse must still be the warm start, as the update is dropped
            // before it is stored.
            EXPECT_EQ(c.unilateral ? s.data.lambda[0] : s.data.eq_lambda[0], 0.25f);
            for (float x : s.data.v) EXPECT_TRUE(std::isfinite(x));
        }
    }
}

TEST(SparseBackend, FamilyCutShortByTheOtherFamilysNonFiniteUpdateIsFlagged) {
    // The equality rows come first in every sweep; a non-finite one ends the
    // first sweep before any unilateral row was visited.
    st::IslandData island = st::random_island(13, {3}, 1, 0, 0);
    island.add_equality({}, 0.5f, 0.0f, 0.0f);
    const std::vector<float> lambda0 = island.lambda;
    const Solved s = solve(island, kSparse);
    EXPECT_EQ(s.output.equality_iter_result.num_iter, 1u);
    EXPECT_TRUE(s.output.equality_iter_result.discoverage);
    // The sweep is counted for both families, although it ended before this one had its turn. The
    // flag is what tells this zero residual from a converged one.
    EXPECT_EQ(s.output.unilateral_iter_result.num_iter, 1u);
    EXPECT_EQ(s.output.unilateral_iter_result.residual, 0.0f);
    EXPECT_TRUE(s.output.unilateral_iter_result.discoverage);
    for (float x : s.data.v) EXPECT_TRUE(std::isfinite(x));
}

TEST(Backends, FailuresCarryTheSameMessageOnBothBackEnds) {
    // One way to spoil a sound island and the message each back end must give; the two differ only
    // for the Newton case.
    struct Case {
        const char* name;
        std::function<void(st::IslandData&)> spoil;
        std::string dense_message;
        std::string sparse_message;
        /// A step failure of the world rather than a broken invariant.
        bool expected_failure = false;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string ltl = "constraint factorisation failed: NotPositiveDefinite { row: 0, col: 0 }";
    const std::string relax = "Relaxation factor must be in the range [0, 2]. current is 2.5";
    const Case cases[] = {
        {"NaN pivot", [&](st::IslandData& d) { d.mass[0] = nan; }, ltl, ltl, true},
        {"zero pivot", [](st::IslandData& d) { d.mass[0] = 0.0f; }, ltl, ltl, true},
        {"relaxation", [](st::IslandData& d) { d.options = {10, 2.5f, 0.0f, sv::SolverType::PSOR}; }, relax, relax},
        {"NaN relaxation",
         [&](st::IslandData& d) { d.options = {10, nan, 0.0f, sv::SolverType::PSOR}; },
         "Relaxation factor must be in the range [0, 2]. current is NaN",
         "Relaxation factor must be in the range [0, 2]. current is NaN"},
        {"Newton", [](st::IslandData& d) { d.options.solver_type = sv::SolverType::Newton; },
         "internal error: entered unreachable code: Newton must be dispatched before the dense PGS backend",
         "Newton must be dispatched before the sparse PGS backend"},
    };
    for (const Case& c : cases) {
        // One contact and one limit provide unilateral rows, without which the relaxation factor
        // would not be checked.
        st::IslandData island = st::random_island(10, {3}, 1, 1, 0);
        c.spoil(island);
        const std::vector<float> v0 = island.v, lambda0 = island.lambda;
        for (const auto& [backend, message] : {std::pair{kDense, c.dense_message}, std::pair{kSparse, c.sparse_message}}) {
            // A fresh copy for each back end, kept outside solve() because the island must still
            // be readable after the call has failed.
            st::IslandData copy = island;
            auto& pool = vorrik_utils::mem::mem_pool();
            sv::ImpulseDynamicSystem system = copy.system(pool);
            const auto run = [&] { backend(system); };
            // The two kinds of failure are caught by different helpers: a bad pivot is an error of
            // the step, a bad option a panic.
            EXPECT_EQ(c.expected_failure ? test_support::error_message(run) : test_support::panic_message(run), message)
                << c.name;
            // A failed step must leave velocity and impulses as they were. Exact comparison works
            // because NaN is put only into the mass or the options, never into these vectors.
            EXPECT_EQ(copy.v, v0) << c.name;
            EXPECT_EQ(copy.lambda, lambda0) << c.name;
        }
    }
}

TEST(Backends, PsorRelaxationCheckBelongsToTheUnilateralRows) {
    st::IslandData island = st::random_island(11, {4}, 0, 0, 2);
    // 2.5 lies outside the range of 0 to 2 and would stop an island with unilateral rows; this one
    // has only two equality rows and must be solved.
    island.options = {50, 2.5f, 1e-6f, sv::SolverType::PSOR};
    for (const Backend& backend : {kDense, kSparse}) {
        const Solved s = solve(island, backend);
        EXPECT_GT(s.output.equality_iter_result.num_iter, 0u);
    }
}

TEST(Backends, TangentRowOfAnIdleNormalIsClampedToZero) {
    st::IslandData island = st::random_island(12, {3}, 0, 0, 0);
    island.add_unilateral({{0}, {1.0f}}, sv::UnilateralRowKind::normal(), 0.0f, st::kBig, 0.0f, 0.0f, 0.0f, 0.0f);
    // Its warm start of 4 meets a range of 0.5 · 0 = 0 to either side, so it has to fall to
    // exactly 0.
    island.add_unilateral({{1}, {1.0f}}, sv::UnilateralRowKind::coulomb_tangent(0, 0.5f), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                          4.0f);
    island.v = {1.0f, 1.0f, 1.0f};  // separating: the normal impulse stays 0
    // No sweeps, so that the clamp on the warm start alone decides the result.
    island.options.max_iterations = 0;
    for (const Backend& backend : {kDense, kSparse}) {
        EXPECT_EQ(solve(island, backend).data.lambda[1], 0.0f);
    }
}

TEST(DenseTolerance, ComputeTol0DividesByTheLargestColumnEntry) {
    Eigen::Matrix2f a;
    // Filled row by row, so the columns are (2, NaN) and (-4, 0). NaN is passed over and
    // magnitudes count, which gives 1/2 and 1/4.
    a << 2.0f, -4.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f;
    std::vector<float> out(2);
    sv::compute_tol0(a, out, 1.0f);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], 0.25f);
    const Eigen::Matrix2f zero = Eigen::Matrix2f::Zero();
    sv::compute_tol0(zero, out, 1.0f);
    // A column of zeros yields an infinite tolerance instead of a failure.
    EXPECT_TRUE(std::isinf(out[0]));

    // Columns longer than one vector of entries: the largest entry, negative
    // or not, among the first eight rows or after them, NaN entries passed over
    // wherever they stand.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Eleven rows are one group of eight and a rest of three. Column 0 has its largest entry in
    // the group and column 1 in the rest, at row 9; column 2 has a NaN in the rest. Column 3 has
    // nothing but NaN and counts as empty, and column 4 keeps the fill value: 1/0.5 = 2.
    Eigen::MatrixXf b = Eigen::MatrixXf::Constant(11, 11, 0.5f);
    b(3, 0) = -8.0f;
    b(1, 0) = nan;
    b(9, 1) = 4.0f;
    b(2, 1) = nan;
    b(10, 2) = nan;
    b(7, 2) = -2.0f;
    b.col(3).setConstant(nan);
    std::vector<float> wide(11);
    sv::compute_tol0(b, wide, 1.0f);
    EXPECT_EQ(wide[0], 0.125f);
    EXPECT_EQ(wide[1], 0.25f);
    EXPECT_EQ(wide[2], 0.5f);
    EXPECT_TRUE(std::isinf(wide[3]));
    EXPECT_EQ(wide[4], 2.0f);
}

TEST(Backends, SparseResponseRowsAreHalfSolvedRowsOnTheirPathsToTheRoot) {
    // Blocks of unequal sizes (chains), rows spanning one or several of them.
    for (unsigned seed : {11u, 12u, 13u}) {
        st::IslandData island = st::random_island(seed, {2, 5, 3}, 4, 3, 2);
        auto& pool = vorrik_utils::mem::mem_pool();
        sv::ImpulseDynamicSystem system = island.system(pool);
        // Inverted in double precision, so that the reference adds hardly any error to the
        // single-precision rows under test.
        const Eigen::MatrixXd inverse = island.dense_mass().cast<double>().inverse();
        sv::FactoredInertia factored;
        // The factors must exist before the cache is built, as the response rows are solved with
        // them.
        sv::factorize_diag_inertia_matrix(system.mass_matrix, system.elimination_parents, factored);
        for (const bool unilateral : {true, false}) {
            const std::vector<st::Row>& rows = unilateral ? island.uni_rows : island.eq_rows;
            const algebra_sparse::CsrMatrixView j =
                unilateral ? system.constraints->unilateral.jacobian : system.constraints->equality.jacobian;
            // Filled by the cache builder with each row's own entry of J M^-1 J^T, checked below
            // against the response row.
            std::vector<float> diagonal(rows.size());
            const auto cache = sv::build_impulse_response_cache(system.mass_matrix, factored, j, diagonal, pool);
            // Dense J and Y: Y Y^T = J M^-1 J^T, the diagonal included.
            Eigen::MatrixXd jd = Eigen::MatrixXd::Zero(Eigen::Index(rows.size()), Eigen::Index(island.n()));
            Eigen::MatrixXd yd = jd;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                for (std::size_t p = 0; p < rows[i].cols.size(); ++p) {
                    jd(Eigen::Index(i), Eigen::Index(rows[i].cols[p])) = rows[i].values[p];
                }
                const sv::ResponseRow y = cache->row(i);
                for (std::size_t p = 0; p < y.indices.size(); ++p) {
                    // A chain's path to the root from column c is the block's
                    // columns up to c: nothing past the row's last column there.
                    const std::size_t c = y.indices[p];
                    const std::size_t block = island.row_to_block[c];
                    // Starts at the block's first column and rises to the furthest column the row
                    // touches there. In the block of five, columns 2 to 6, a row with entries at 2
                    // and 4 may respond at 2 to 4 but not at 5 or 6.
                    std::size_t last = island.block_rows[block];
                    for (std::size_t jc : rows[i].cols) {
                        if (island.row_to_block[jc] == block) last = std::max(last, jc);
                    }
                    EXPECT_LE(c, last) << seed << " " << i;
                    yd(Eigen::Index(i), Eigen::Index(c)) = y.values[p];
                }
                // The diagonal is the squared length of the response row, and the tolerance is
                // relative so that light and heavy rows are judged alike.
                EXPECT_NEAR(diagonal[i], yd.row(Eigen::Index(i)).squaredNorm(), 1e-6 * diagonal[i]) << seed << " " << i;
            }
            const Eigen::MatrixXd delassus = jd * inverse * jd.transpose();
            // Off-diagonal entries can be close to zero, so the error is measured against the
            // largest entry of the matrix and not entry by entry.
            EXPECT_LT((yd * yd.transpose() - delassus).cwiseAbs().maxCoeff(), 1e-4 * delassus.cwiseAbs().maxCoeff())
                << seed;
        }
    }
}

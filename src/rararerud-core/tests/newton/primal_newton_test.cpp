#include "../solver/island_fixture.hpp"

#include "rararerud_core/solver/dense.hpp"
#include "rararerud_core/solver/primal_newton.hpp"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <random>

namespace st = solver_test;
namespace sv = rararerud_core::solver;

namespace {

// Dense (0) and sparse (1) linear algebra.
constexpr std::uint8_t kBackends[] = {0, 1};

struct Solved {
    st::IslandData data;
    sv::IslandSolverOutput output;
};

Solved solve_newton(st::IslandData data, std::uint8_t backend = 0) {
    sv::ImpulseDynamicSystem system = data.system(vorrik_utils::mem::mem_pool());
    system.options.solver_type = sv::SolverType::Newton;
    const sv::IslandSolverOutput output = sv::solve_primal_newton(system, backend);
    return {std::move(data), output};
}

Solved solve_pgs(st::IslandData data) {
    data.options = {.max_iterations = 4000, .relaxation = 1.0f, .tolerance = 0.0f, .solver_type = sv::SolverType::PGS};
    sv::ImpulseDynamicSystem system = data.system(vorrik_utils::mem::mem_pool());
    const sv::IslandSolverOutput output = sv::solve_dense(system);
    return {std::move(data), output};
}

float max_abs_diff(const std::vector<float>& a, const std::vector<float>& b) {
    float m = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
    return m;
}

Eigen::Map<const Eigen::VectorXf> vec(const std::vector<float>& x) { return {x.data(), Eigen::Index(x.size())}; }

// The free velocity of an undamped island.
Eigen::VectorXf free_velocity(const st::IslandData& d) {
    const Eigen::MatrixXf m = d.dense_mass();
    return vec(d.v) +
           d.dt * m.ldlt().solve(m * vec(d.explicit_acceleration) + vec(d.explicit_force) - vec(d.bias_force));
}

Eigen::MatrixXf dense_rows(const std::vector<st::Row>& rows, std::size_t n) {
    Eigen::MatrixXf j = Eigen::MatrixXf::Zero(Eigen::Index(rows.size()), Eigen::Index(n));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t p = 0; p < rows[i].cols.size(); ++p) {
            j(Eigen::Index(i), Eigen::Index(rows[i].cols[p])) = rows[i].values[p];
        }
    }
    return j;
}

// At the minimum M (v - v_f) = J^T lambda.
void expect_stationary(const st::IslandData& before, const Solved& s, float tol) {
    const Eigen::MatrixXf m = before.dense_mass();
    Eigen::VectorXf residual = m * (vec(s.data.v) - free_velocity(before));
    if (!before.uni_rows.empty()) residual -= dense_rows(before.uni_rows, before.n()).transpose() * vec(s.data.lambda);
    if (!before.eq_rows.empty()) residual -= dense_rows(before.eq_rows, before.n()).transpose() * vec(s.data.eq_lambda);
    EXPECT_LT(residual.cwiseAbs().maxCoeff(), tol);
}

// Frictionless normal rows, box-bounded limits and equality rows: PGS and
// Newton solve the same regularised complementarity problem.
st::IslandData frictionless_island(unsigned seed, std::vector<std::size_t> groups, std::size_t normals,
                                   std::size_t limits, std::size_t equalities) {
    st::IslandData d = st::random_island(seed, std::move(groups), 0, limits, equalities);
    std::mt19937 rng(seed + 100);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (std::size_t i = 0; i < normals; ++i) {
        d.add_unilateral(st::IslandData::random_row(d.n(), 3, rng), sv::UnilateralRowKind::normal(), 0.0f, st::kBig,
                         -0.5f * u(rng), 0.05f, 0.2f * u(rng), u(rng));
    }
    d.options = {.max_iterations = 100, .relaxation = 1.0f, .tolerance = 1e-6f, .solver_type = sv::SolverType::Newton};
    return d;
}

// Bodies of three DOFs with mass m I (so all rows of one contact weigh the
// same), each touching the ground with a normal row along z and two friction
// rows along x and y, and coupled to the next body by one equality row.
st::IslandData contact_bodies(std::size_t bodies, float mu, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    st::IslandData d;
    for (std::size_t b = 0; b < bodies; ++b) {
        const std::size_t r0 = d.n();
        for (std::size_t j = 0; j < 3; ++j) d.parents.push_back(j == 0 ? algebra_sparse::kNoParent : j - 1);
        const float m = 1.0f + 0.5f * (u(rng) + 1.0f);
        const float block[9] = {m, 0, 0, 0, m, 0, 0, 0, m};
        d.mass.insert(d.mass.end(), block, block + 9);
        d.block_rows.push_back(r0 + 3);
        d.block_elements.push_back(d.block_elements.back() + 9);
        for (std::size_t j = 0; j < 3; ++j) {
            d.row_to_block.push_back(b);
            d.v.push_back(j == 2 ? -1.0f + 0.5f * u(rng) : 2.0f * u(rng));
            d.acceleration.push_back(0.0f);
            d.explicit_force.push_back(0.0f);
            d.explicit_acceleration.push_back(0.0f);
            d.bias_force.push_back(0.0f);
        }
        const std::size_t normal = d.uni_rows.size();
        d.add_unilateral({{r0 + 2}, {1.0f}}, sv::UnilateralRowKind::normal(), 0.0f, st::kBig, 0.0f, 0.02f);
        d.add_unilateral({{r0}, {1.0f}}, sv::UnilateralRowKind::coulomb_tangent(normal, mu), 0.0f, 0.0f, 0.0f, 0.02f);
        d.add_unilateral({{r0 + 1}, {1.0f}}, sv::UnilateralRowKind::coulomb_tangent(normal, mu), 0.0f, 0.0f, 0.0f,
                         0.02f);
        if (b > 0) d.add_equality({{r0 - 3, r0}, {1.0f, -1.0f}}, 0.0f, 0.05f);
    }
    d.options = {.max_iterations = 100, .relaxation = 1.0f, .tolerance = 1e-6f, .solver_type = sv::SolverType::Newton};
    return d;
}

st::IslandData one_dof(float v, float add) {
    st::IslandData d;
    d.block_rows = {0, 1};
    d.block_elements = {0, 1};
    d.row_to_block = {0};
    d.parents = {algebra_sparse::kNoParent};
    d.mass = {2.0f};
    d.v = {v};
    d.acceleration = d.explicit_force = d.explicit_acceleration = d.bias_force = {0.0f};
    d.add_unilateral({{0}, {1.0f}}, sv::UnilateralRowKind::normal(), 0.0f, st::kBig, 0.0f, add, 0.0f, 5.0f);
    d.options = {.max_iterations = 50, .relaxation = 1.0f, .tolerance = 1e-6f, .solver_type = sv::SolverType::Newton};
    return d;
}

// A hard friction-loss row (bounds +-0.001, no regularisation: weight 1e6 m)
// on one DOF of mass m that moves at v, beside a DOF of mass 1 pulled by a
// soft equality row to the minimum v = -1 of a cost of 1. Once that DOF is
// there, the row's quadratic band is +-1e-9 / m wide and a full Newton step
// on the first DOF jumps from one bound to the other, changing the cost by
// far less than half an ulp of 1.
st::IslandData sticking_friction_loss(float m, float v) {
    st::IslandData d;
    d.block_rows = {0, 1, 2};
    d.block_elements = {0, 1, 2};
    d.row_to_block = {0, 1};
    d.parents = {algebra_sparse::kNoParent, algebra_sparse::kNoParent};
    d.mass = {m, 1.0f};
    d.v = {v, 0.0f};
    d.acceleration = d.explicit_force = d.explicit_acceleration = d.bias_force = {0.0f, 0.0f};
    d.add_unilateral({{0}, {1.0f}}, sv::UnilateralRowKind::normal(), -0.001f, 0.001f, 0.0f, 0.0f);
    d.add_equality({{1}, {1.0f}}, 2.0f, 1.0f);
    d.options = {.max_iterations = 100, .relaxation = 1.0f, .tolerance = 1e-6f, .solver_type = sv::SolverType::Newton};
    return d;
}

// One DOF of mass m moving fast at v with a friction-loss row of bounds
// +-bound: the row slides, and its impulse would change the velocity by
// bound / m, less than half an ulp of v, yet more than the tolerance.
st::IslandData fast_dof_light_friction_loss(float m, float v, float bound) {
    st::IslandData d;
    d.block_rows = {0, 1};
    d.block_elements = {0, 1};
    d.row_to_block = {0};
    d.parents = {algebra_sparse::kNoParent};
    d.mass = {m};
    d.v = {v};
    d.acceleration = d.explicit_force = d.explicit_acceleration = d.bias_force = {0.0f};
    d.add_unilateral({{0}, {1.0f}}, sv::UnilateralRowKind::normal(), -bound, bound, 0.0f, 0.0f);
    d.options = {.max_iterations = 50, .relaxation = 1.0f, .tolerance = 1e-6f, .solver_type = sv::SolverType::Newton};
    return d;
}

}  // namespace

TEST(PrimalNewton, MatchesPgsOnFrictionlessIslands) {
    struct Case {
        unsigned seed;
        std::vector<std::size_t> groups;
        std::size_t normals, limits, equalities;
    };
    const Case cases[] = {
        {1, {3}, 2, 1, 0},           {2, {6, 6}, 4, 2, 2},       {3, {1, 2, 3, 6}, 6, 3, 3},
        {4, {6, 6, 6, 6}, 10, 4, 4}, {5, {12, 12, 6}, 12, 6, 6}, {6, {4, 4}, 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const st::IslandData island = frictionless_island(c.seed, c.groups, c.normals, c.limits, c.equalities);
        const Solved pgs = solve_pgs(island);
        for (std::uint8_t backend : kBackends) {
            SCOPED_TRACE(int(backend));
            const Solved newton = solve_newton(island, backend);
            EXPECT_LT(max_abs_diff(newton.data.lambda, pgs.data.lambda), 2e-3f);
            EXPECT_LT(max_abs_diff(newton.data.eq_lambda, pgs.data.eq_lambda), 2e-3f);
            EXPECT_LT(max_abs_diff(newton.data.v, pgs.data.v), 2e-3f);
            EXPECT_LT(max_abs_diff(newton.data.acceleration, pgs.data.acceleration), 2e-3f / island.dt);
            expect_stationary(island, newton, 1e-3f);
            const sv::IslandSolverOutput& out = newton.output;
            EXPECT_EQ(out.num_unilateral_rows, island.uni_rows.size());
            EXPECT_EQ(out.num_equality_rows, island.eq_rows.size());
            if (!island.uni_rows.empty()) {
                EXPECT_FALSE(out.unilateral_iter_result.discoverage);
                EXPECT_LT(out.unilateral_iter_result.residual, 1e-6f);
                EXPECT_GT(out.unilateral_iter_result.num_iter, 0u);
            } else {
                EXPECT_EQ(out.unilateral_iter_result.num_iter, 0u);
                EXPECT_EQ(out.unilateral_iter_result.residual, 0.0f);
                EXPECT_FALSE(out.unilateral_iter_result.discoverage);
            }
            if (!island.uni_rows.empty() && !island.eq_rows.empty()) {
                EXPECT_EQ(out.equality_iter_result.num_iter, out.unilateral_iter_result.num_iter);
                EXPECT_EQ(out.equality_iter_result.residual, out.unilateral_iter_result.residual);
            }
        }
    }
}

TEST(PrimalNewton, MatchesPgsWhileFrictionSticks) {
    // With a large coefficient every contact sticks or separates; the cones of
    // Newton and the friction boxes of PGS then agree.
    for (std::size_t bodies : {2u, 9u}) {
        const st::IslandData island = contact_bodies(bodies, 20.0f, unsigned(bodies));
        const Solved pgs = solve_pgs(island);
        for (std::uint8_t backend : kBackends) {
            const Solved newton = solve_newton(island, backend);
            EXPECT_LT(max_abs_diff(newton.data.lambda, pgs.data.lambda), 2e-3f) << bodies << " " << int(backend);
            EXPECT_LT(max_abs_diff(newton.data.v, pgs.data.v), 2e-3f) << bodies << " " << int(backend);
        }
    }
}

TEST(PrimalNewton, FrictionImpulsesStayInsideTheCone) {
    // 3 bodies (9 DOFs, dense rebuild every step) and 10 bodies (30 DOFs,
    // cached factor); small coefficients make most contacts slide.
    for (std::size_t bodies : {3u, 10u}) {
        for (auto [mu, backend] : {std::pair{0.1f, 0}, {0.5f, 0}, {1.0f, 0}, {0.1f, 1}, {0.5f, 1}}) {
            SCOPED_TRACE(testing::Message() << bodies << " bodies, mu " << mu << ", back end " << backend);
            const st::IslandData island = contact_bodies(bodies, mu, unsigned(bodies * 10));
            const Solved s = solve_newton(island, std::uint8_t(backend));
            // The sparse line search compares costs recomputed from scratch, so
            // near the minimum float noise can end it just above the tolerance.
            EXPECT_LT(s.output.unilateral_iter_result.residual, 1e-4f);
            if (backend == 0) {
                EXPECT_FALSE(s.output.unilateral_iter_result.discoverage);
            }
            int sliding = 0;
            for (std::size_t b = 0; b < bodies; ++b) {
                const float normal = s.data.lambda[3 * b];
                const float tangent = std::hypot(s.data.lambda[3 * b + 1], s.data.lambda[3 * b + 2]);
                EXPECT_GE(normal, 0.0f);
                EXPECT_LE(tangent, mu * normal * (1.0f + 1e-4f) + 1e-6f) << b;
                if (normal > 0.0f && tangent > mu * normal * (1.0f - 1e-3f)) ++sliding;
            }
            if (mu == 0.1f) {
                EXPECT_GT(sliding, 0);
            }
            expect_stationary(island, s, 1e-3f);
        }
    }
}

TEST(PrimalNewton, StickingContactHasTheQuadraticSolution) {
    // M = I, D = 1 / 0.01 = 100 on every row: lambda = -100 v_f / 101.
    st::IslandData d = contact_bodies(1, 1.0f, 1);
    d.mass = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    d.v = {0.1f, 0.0f, -1.0f};
    d.add = {0.01f, 0.01f, 0.01f};
    const Solved s = solve_newton(d);
    // Impulses are 100 times velocities known to float precision at 1.
    EXPECT_NEAR(s.data.lambda[0], 100.0f / 101.0f, 3e-5f);
    EXPECT_NEAR(s.data.lambda[1], -10.0f / 101.0f, 3e-5f);
    EXPECT_NEAR(s.data.lambda[2], 0.0f, 1e-6f);
    EXPECT_NEAR(s.data.v[2], -1.0f / 101.0f, 1e-6f);
    EXPECT_NEAR(s.data.v[0], 0.1f / 101.0f, 1e-6f);
}

TEST(PrimalNewton, OneRowOfOneDofHasTheAnalyticMinimum) {
    // Mass 2, D = 1 / 0.5: min (v + 1)^2 + v^2 at v = -0.5, lambda = 1; one
    // Newton step on this quadratic, then a zero step.
    for (std::uint8_t backend : kBackends) {
        const Solved s = solve_newton(one_dof(-1.0f, 0.5f), backend);
        EXPECT_FLOAT_EQ(s.data.v[0], -0.5f);
        EXPECT_FLOAT_EQ(s.data.lambda[0], 1.0f);
        EXPECT_FLOAT_EQ(s.data.acceleration[0], 0.5f / s.data.dt);
        EXPECT_EQ(s.output.unilateral_iter_result.num_iter, 1u);
        EXPECT_EQ(s.output.unilateral_iter_result.residual, 0.0f);
        EXPECT_FALSE(s.output.unilateral_iter_result.discoverage);
        // A hard row: D = 1 / (1e-6 A) = 2e6 stops the approach. The impulse is
        // D times a velocity of about 1e-6 that is known to float precision at 1.
        const Solved hard = solve_newton(one_dof(-1.0f, 0.0f), backend);
        EXPECT_NEAR(hard.data.lambda[0], 2.0f, 0.15f);
        EXPECT_NEAR(hard.data.v[0], 0.0f, 2e-6f);
    }
}

TEST(PrimalNewton, IterationLimitsAndTolerance) {
    struct Case {
        const char* name;
        float v;
        std::uint64_t max_iterations;
        float tolerance;
        float lambda, velocity, residual;
        std::uint64_t steps;
        bool discoverage;
    };
    const Case cases[] = {
        // No step: the impulse at v_f = -1 is 2; the first Newton step is 0.5.
        {"no iterations", -1.0f, 0, 1e-6f, 2.0f, -1.0f, 0.5f, 0, true},
        {"no iterations, coarse tolerance", -1.0f, 0, 1.0f, 2.0f, -1.0f, 0.5f, 0, false},
        // Separating: already at the minimum, the first step is 0.
        {"at the minimum", 1.0f, 10, 1e-6f, 0.0f, 1.0f, 0.0f, 0, false},
        // Tolerance 0 never converges: after the one step to the minimum the
        // zero step is no descent, which ends the solve.
        {"tolerance 0", -1.0f, 3, 0.0f, 1.0f, -0.5f, 0.0f, 1, true},
    };
    for (const Case& c : cases) {
        for (std::uint8_t backend : kBackends) {
            SCOPED_TRACE(testing::Message() << c.name << ", back end " << int(backend));
            st::IslandData d = one_dof(c.v, 0.5f);
            d.options.max_iterations = c.max_iterations;
            d.options.tolerance = c.tolerance;
            const Solved s = solve_newton(d, backend);
            EXPECT_FLOAT_EQ(s.data.lambda[0], c.lambda);
            EXPECT_FLOAT_EQ(s.data.v[0], c.velocity);
            const sv::IslandIterationResult& r = s.output.unilateral_iter_result;
            EXPECT_FLOAT_EQ(r.residual, c.residual);
            EXPECT_EQ(r.num_iter, c.steps);
            EXPECT_EQ(r.discoverage, c.discoverage);
            EXPECT_EQ(s.output.equality_iter_result.num_iter, 0u);
            EXPECT_FALSE(s.output.equality_iter_result.discoverage);
        }
    }
}

TEST(PrimalNewton, IslandWithoutRowsGetsTheFreeVelocity) {
    const st::IslandData island = st::random_island(7, {2, 3}, 0, 0, 0);
    for (std::uint8_t backend : kBackends) {
        const Solved s = solve_newton(island, backend);
        const Eigen::VectorXf vf = free_velocity(island);
        EXPECT_LT((vec(s.data.v) - vf).cwiseAbs().maxCoeff(), 1e-5f);
        EXPECT_LT((vec(s.data.acceleration) - (vf - vec(island.v)) / island.dt).cwiseAbs().maxCoeff(), 1e-3f);
        for (const sv::IslandIterationResult& r : {s.output.unilateral_iter_result, s.output.equality_iter_result}) {
            EXPECT_EQ(r.num_iter, 0u);
            EXPECT_EQ(r.residual, 0.0f);
            EXPECT_FALSE(r.discoverage);
        }
        EXPECT_EQ(s.output.num_unilateral_rows + s.output.num_equality_rows, 0u);
    }
}

TEST(PrimalNewton, SparseAndDenseBackEndsAgreeWithFriction) {
    for (std::size_t bodies : {4u, 12u}) {
        const st::IslandData island = contact_bodies(bodies, 0.4f, unsigned(bodies + 50));
        const Solved dense = solve_newton(island, 0);
        const Solved sparse = solve_newton(island, 1);
        EXPECT_LT(max_abs_diff(dense.data.v, sparse.data.v), 1e-4f) << bodies;
        EXPECT_LT(max_abs_diff(dense.data.lambda, sparse.data.lambda), 1e-3f) << bodies;
        EXPECT_LT(max_abs_diff(dense.data.eq_lambda, sparse.data.eq_lambda), 1e-3f) << bodies;
        EXPECT_LT(sparse.output.unilateral_iter_result.residual, 1e-4f);
    }
}

TEST(PrimalNewton, WarmStartIsNotRead) {
    st::IslandData a = contact_bodies(4, 0.3f, 4);
    st::IslandData b = a;
    for (float& x : b.lambda) x = 123.0f;
    for (float& x : b.eq_lambda) x = -7.0f;
    EXPECT_EQ(solve_newton(a).data.lambda, solve_newton(b).data.lambda);
}

// The accelerations an island brings are the previous step's: started from
// v + dt a, an island whose previous solution still holds (a model at rest)
// needs only the step within the tolerance, and lands where the cold solve
// does.
TEST(PrimalNewton, StartsFromThePreviousSolution) {
    for (std::uint8_t backend : kBackends) {
        SCOPED_TRACE(testing::Message() << "back end " << int(backend));
        st::IslandData island = contact_bodies(4, 0.3f, 4);
        island.options.tolerance = 1e-4f;
        const Solved cold = solve_newton(island, backend);
        ASSERT_GT(cold.output.unilateral_iter_result.num_iter, 0u);
        ASSERT_FALSE(cold.output.unilateral_iter_result.discoverage);
        st::IslandData again = island;
        again.acceleration = cold.data.acceleration;
        const Solved warm = solve_newton(again, backend);
        EXPECT_LE(warm.output.unilateral_iter_result.num_iter, 1u);
        EXPECT_FALSE(warm.output.unilateral_iter_result.discoverage);
        EXPECT_LT(max_abs_diff(warm.data.v, cold.data.v), 1e-4f);
        EXPECT_LT(max_abs_diff(warm.data.lambda, cold.data.lambda), 1e-3f);
    }
}

// Accelerations that cost more than the free velocity (the first step, or
// velocities set from outside) are not used: any two such solves are the
// same cold solve, bit for bit.
TEST(PrimalNewton, StaleAccelerationsGiveTheColdSolve) {
    for (std::uint8_t backend : kBackends) {
        SCOPED_TRACE(testing::Message() << "back end " << int(backend));
        const st::IslandData island = contact_bodies(4, 0.3f, 4);
        const auto stale = [&](float even, float odd) {
            st::IslandData d = island;
            for (std::size_t j = 0; j < d.acceleration.size(); ++j) d.acceleration[j] = j % 2 ? odd : even;
            return solve_newton(d, backend);
        };
        const Solved a = stale(-700.0f, 900.0f);
        const Solved b = stale(500.0f, -300.0f);
        EXPECT_EQ(a.data.v, b.data.v);
        EXPECT_EQ(a.data.lambda, b.data.lambda);
        EXPECT_EQ(a.output.unilateral_iter_result.num_iter, b.output.unilateral_iter_result.num_iter);
        EXPECT_LT(max_abs_diff(a.data.v, solve_newton(island, backend).data.v), 1e-4f);
    }
}

TEST(PrimalNewton, JointDampingEntersTheMassLikeInPgs) {
    // The Newton cost uses the damped mass matrix: with joint damping both
    // solvers still agree.
    const st::IslandData island = frictionless_island(13, {6, 6, 6, 6, 3}, 8, 3, 3);
    std::vector<float> damping(island.n());
    for (std::size_t j = 0; j < damping.size(); ++j) damping[j] = 20.0f + float(j);
    auto run = [&](st::IslandData data, auto&& solve) {
        sv::ImpulseDynamicSystem system = data.system(vorrik_utils::mem::mem_pool());
        system.joint_damping = std::span<const float>(damping);
        solve(system);
        return data;
    };
    const st::IslandData pgs = run(island, [](sv::ImpulseDynamicSystem& s) {
        s.options = {.max_iterations = 4000, .relaxation = 1.0f, .tolerance = 0.0f, .solver_type = sv::SolverType::PGS};
        sv::solve_dense(s);
    });
    const st::IslandData undamped = solve_newton(island).data;
    for (std::uint8_t backend : kBackends) {
        const st::IslandData newton =
            run(island, [&](sv::ImpulseDynamicSystem& s) { sv::solve_primal_newton(s, backend); });
        EXPECT_LT(max_abs_diff(newton.lambda, pgs.lambda), 2e-3f) << int(backend);
        EXPECT_LT(max_abs_diff(newton.v, pgs.v), 2e-3f) << int(backend);
        EXPECT_GT(max_abs_diff(newton.v, undamped.v), 1e-2f) << int(backend);
    }
}

TEST(PrimalNewton, JumpAcrossAStickingRowIsNoDecrease) {
    // |m v| < 0.001: the row sticks, holding the DOF at v = 0 to within its
    // band with an impulse inside its bounds. A jump between the bounds that
    // leaves the float cost at 1 is no decrease: backtracking reaches the
    // band and the solve converges instead of jumping to the iteration cap.
    // With tolerance 0 it goes on to the minimum, where the row takes the
    // DOF's whole momentum: lambda = -m v.
    struct Case {
        float mass, v;
    };
    for (const Case c : {Case{100.0f, 2e-6f}, Case{40.0f, -1.5e-5f}, Case{250.0f, 3e-6f}}) {
        for (std::uint8_t backend : kBackends) {
            SCOPED_TRACE(testing::Message() << "mass " << c.mass << ", v " << c.v << ", back end " << int(backend));
            const st::IslandData island = sticking_friction_loss(c.mass, c.v);
            const Solved s = solve_newton(island, backend);
            const sv::IslandIterationResult& r = s.output.unilateral_iter_result;
            EXPECT_LE(r.num_iter, 20u);
            EXPECT_FALSE(r.discoverage);
            EXPECT_LE(std::abs(s.data.v[0]), 1e-9f / c.mass);
            EXPECT_LE(std::abs(s.data.lambda[0]), 0.001f);
            EXPECT_NEAR(s.data.v[1], -1.0f, 1e-6f);
            EXPECT_NEAR(s.data.eq_lambda[0], -1.0f, 1e-6f);

            st::IslandData exact = island;
            exact.options.tolerance = 0.0f;
            const Solved e = solve_newton(exact, backend);
            EXPECT_LE(std::abs(e.data.v[0]), 1e-9f / c.mass);
            EXPECT_NEAR(e.data.lambda[0], -c.mass * c.v, 1e-5f * c.mass * std::abs(c.v));
        }
    }
}

TEST(PrimalNewton, StepThatRoundsBackToTheIterateEndsTheSearch) {
    // The Newton step is exact (the row stays clamped) and decreases the
    // cost of the exact point, but v + d rounds back to v: the trial is v
    // itself, no decrease. The search ends at once with v = v_f, the best
    // float answer, and reports the step it could not take, instead of
    // taking the same non-step up to the iteration cap.
    struct Case {
        float mass, v, bound;
    };
    for (const Case c : {Case{1.0f, 100.0f, 2e-6f}, Case{4.0f, -300.0f, 1e-5f}}) {
        for (std::uint8_t backend : kBackends) {
            SCOPED_TRACE(testing::Message() << "mass " << c.mass << ", v " << c.v << ", back end " << int(backend));
            const Solved s = solve_newton(fast_dof_light_friction_loss(c.mass, c.v, c.bound), backend);
            const sv::IslandIterationResult& r = s.output.unilateral_iter_result;
            EXPECT_EQ(r.num_iter, 0u);
            EXPECT_TRUE(r.discoverage);
            EXPECT_FLOAT_EQ(r.residual, c.bound / c.mass);
            EXPECT_EQ(s.data.v[0], c.v);
            EXPECT_EQ(s.data.lambda[0], std::copysign(c.bound, -c.v));
        }
    }
}

/*
 * Checks the evaluation side of the primal Newton solver on small generated islands: gradient
 * against Hessian, cheap trial cost against full trial, cost change along a step, and residuals
 * kept for reuse. An island goes into an evaluator, which factors the mass matrix, builds the
 * constraint model and then evaluates at a chosen velocity, leaving gradient, Hessian and forces
 * in one shared workspace. Tests that follow a Newton step write the negative gradient into the
 * workspace and solve in place, so every later call depends on what the previous one left there.
 * The stopping rule for shortened steps is tested apart, on a table of numbers.
 */
#include "../solver/island_fixture.hpp"

#include "rararerud_core/solver/common.hpp"
#include "rararerud_core/solver/line_search.hpp"
#include "rararerud_core/solver/primal_workspace.hpp"
#include "rararerud_core/solver/sparse_primal_newton.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <vector>

namespace st = solver_test;
namespace sv = rararerud_core::solver;

namespace {

// Bodies of three DOFs on the ground (normal along z, friction along x and
// y) with random velocities, and one equality row per neighbouring pair.
st::IslandData bodies(std::size_t count, float mu) {
    // Seeding with the body count gives the same island for every mu, so cases of one size differ
    // only in friction.
    std::mt19937 rng{unsigned(count)};
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    st::IslandData d;
    for (std::size_t b = 0; b < count; ++b) d.add_block(3, rng);
    for (std::size_t b = 0; b < count; ++b) {
        // Taken before the normal row is added, so it is that row's own index; both friction rows
        // use it to name the normal they depend on. With three rows per body, body 2 gets normal
        // row 6.
        const std::size_t r0 = 3 * b, normal = d.uni_rows.size();
        d.v[r0 + 2] = -1.0f;
        d.add_unilateral({{r0 + 2}, {1.0f}}, sv::UnilateralRowKind::normal(), 0.0f, st::kBig, 0.0f, 0.02f);
        // The 0.1 along z makes this friction row share a DOF with its normal row, so the Hessian
        // gets coupling terms between x and z that purely axis-aligned rows would not produce.
        d.add_unilateral({{r0, r0 + 2}, {1.0f, 0.1f}}, sv::UnilateralRowKind::coulomb_tangent(normal, mu), 0, 0, 0,
                         0.02f);
        d.add_unilateral({{r0 + 1}, {1.0f}}, sv::UnilateralRowKind::coulomb_tangent(normal, mu), 0, 0, 0, 0.02f);
        // Couples the y DOFs of neighbours: for b = 1, r0 is 3 and the columns are 1 and 4.
        if (b > 0) d.add_equality({{r0 - 2, r0 + 1}, {1.0f, -1.0f}}, 0.1f * u(rng), 0.05f);
    }
    // A row with finite bounds on both sides, across the first two bodies. Column 4 exists only
    // from two bodies up, so count must be at least 2.
    d.add_unilateral({{0, 4}, {1.0f, 1.0f}}, sv::UnilateralRowKind::normal(), -0.2f, 0.2f, 0.3f, 0.02f);
    return d;
}

// Members are initialised in declaration order, and system and ws are built from data, so data has
// to stay first. No forces are applied: the free velocity is simply the island's initial velocity.
struct Evaluator {
    st::IslandData data;
    sv::ImpulseDynamicSystem system;
    sv::ConstraintModel model;
    sv::FactoredInertia factored;
    sv::CachedPrimalWorkspace ws;
    std::vector<float> v_free;

    explicit Evaluator(st::IslandData d)
        : data(std::move(d)),
          system(data.system(vorrik_utils::mem::mem_pool())),
          ws(data.n(), data.eq_rows.size(), data.uni_rows.size()),
          v_free(data.v) {
        ws.mass = data.dense_mass();
        // The model is built from the factored inertia, so the factorisation has to come first.
        sv::factorize_diag_inertia_matrix(system.mass_matrix, system.elimination_parents, factored);
        sv::build_constraint_model(model, *system.constraints, system.mass_matrix, factored, data.v);
    }

    sv::PrimalRows rows() const { return {system.constraints->equality, system.constraints->unilateral, model}; }

    sv::PrimalEvaluation at(const Eigen::VectorXf& v) {
        ws.velocity = v;
        // Residuals marked ready would belong to the previous velocity; clearing the flag has J v
        // + b formed for this one.
        ws.evaluation.residuals_ready = false;
        return sv::evaluate_primal_full(v_free, rows(), ws);
    }
};

}  // namespace

TEST(PrimalEvaluation, HessianIsTheDerivativeOfTheGradient) {
    // 9 DOFs rebuild the Hessian in the evaluation pass, 30 DOFs assemble it
    // from the recorded states; both must be the exact Hessian.
    for (std::size_t count : {3u, 10u}) {
        for (float mu : {0.2f, 5.0f}) {
            SCOPED_TRACE(testing::Message() << count << " bodies, mu " << mu);
            Evaluator e(bodies(count, mu));
            // Half the free velocity keeps v - v_f nonzero, so the mass term contributes to the
            // gradient; at v_f itself it would vanish.
            const Eigen::VectorXf v =
                Eigen::Map<const Eigen::VectorXf>(e.v_free.data(), Eigen::Index(e.v_free.size())) * 0.5f;
            e.at(v);
            // A copy, because the evaluations below reuse the workspace that holds the Hessian.
            const Eigen::MatrixXf h = e.ws.hessian;
            const float step = 1e-3f;
            for (Eigen::Index j = 0; j < v.size(); ++j) {
                Eigen::VectorXf plus = v, minus = v;
                plus(j) += step;
                minus(j) -= step;
                e.at(plus);
                const Eigen::VectorXf gp = e.ws.gradient;
                e.at(minus);
                // Divides by the distance really travelled: v(j) + step and v(j) - step are each
                // rounded to float, so their difference is not exactly 2 * step.
                const Eigen::VectorXf fd = (gp - e.ws.gradient) / (plus(j) - minus(j));
                // Only the diagonal and the part below it are compared; nothing is asked of the
                // entries above.
                for (Eigen::Index i = j; i < v.size(); ++i) {
                    // Absolute for small entries and relative for large ones: a derivative of 50
                    // may be off by 1.02.
                    EXPECT_NEAR(h(i, j), fd(i), 2e-2f * (1.0f + std::abs(fd(i)))) << i << ", " << j;
                }
            }
        }
    }
}

TEST(PrimalEvaluation, LargeSystemsKeepTheHessianWhileNoRowChangesState) {
    // 30 DOFs. Sticking contacts (large mu) stay quadratic: the second
    // evaluation reuses the factored Hessian. Sliding ones sit in the cone
    // zone, which forces a reassembly every time.
    for (auto [mu, reusable] : {std::pair{50.0f, true}, std::pair{0.05f, false}}) {
        Evaluator e(bodies(10, mu));
        const Eigen::VectorXf v = Eigen::Map<const Eigen::VectorXf>(e.v_free.data(), Eigen::Index(e.v_free.size()));
        // With no valid factor there is nothing to reuse, so the first evaluation has to report a
        // change whatever the friction.
        e.ws.factor_valid = false;
        EXPECT_FALSE(e.at(v).unchanged);
        // The solve works in place: the right-hand side -g goes in and the Newton step comes out.
        e.ws.step = -e.ws.gradient;
        ASSERT_TRUE(sv::solve_cholesky_in_place(e.ws, false));
        const Eigen::VectorXf first_step = e.ws.step;
        const sv::PrimalEvaluation again = e.at(v);
        EXPECT_EQ(again.unchanged, reusable) << mu;
        e.ws.step = -e.ws.gradient;
        ASSERT_TRUE(sv::solve_cholesky_in_place(e.ws, again.unchanged));
        // Exact equality is intended: the velocity is the same, so a kept factor and a rebuilt one
        // must lead to the same step.
        EXPECT_EQ(e.ws.step, first_step) << mu;
    }
}

TEST(PrimalEvaluation, TrialScreenHasTheFullTrialsCostAndReuseTestAndWritesNothing) {
    // Along the Newton ray from v_f / 2, at every line-search length: 9 DOFs
    // and 30 DOFs, contacts that stick (mu 50), slide (mu 0.05) and have no
    // friction (mu 0, only the normal row curved).
    std::size_t reusable = 0, changed = 0;
    for (std::size_t count : {3u, 10u}) {
        for (float mu : {50.0f, 0.05f, 0.0f}) {
            SCOPED_TRACE(testing::Message() << count << " bodies, mu " << mu);
            Evaluator e(bodies(count, mu));
            e.ws.factor_valid = false;
            e.at(Eigen::Map<const Eigen::VectorXf>(e.v_free.data(), Eigen::Index(e.v_free.size())) * 0.5f);
            e.ws.step = -e.ws.gradient;
            ASSERT_TRUE(sv::solve_cholesky_in_place(e.ws, false));
            e.ws.mass_step = e.ws.mass * e.ws.step;
            // A view of the step in the workspace, not a copy; the step must stay as it is while
            // the rates are formed.
            const std::span<const float> d(e.ws.step.data(), e.data.n());
            const sv::PrimalRows rows = e.rows();
            // J d for each row: with these rates the residual at length alpha is r + alpha J d,
            // with no further product with the Jacobian.
            for (std::size_t i = 0; i < rows.equality.num_rows(); ++i) {
                e.ws.evaluation.equality_step_rates[i] = rows.equality.jacobian.row(i).dot(d);
            }
            for (std::size_t i = 0; i < rows.unilateral.num_rows(); ++i) {
                e.ws.evaluation.unilateral_step_rates[i] = rows.unilateral.jacobian.row(i).dot(d);
            }
            // Halving from 1 down to 1e-6 gives 20 lengths, the last 2^-19 = 1.9e-6, since 2^-20 =
            // 9.5e-7 falls below the limit.
            for (float alpha = 1.0f; alpha >= 1e-6f; alpha *= 0.5f) {
                // Not the kinetic energy of the trial, just a value that differs per length; both
                // calls must carry it into the cost alike.
                const float kinetic = 0.25f + alpha;
                const Eigen::VectorXf gradient = e.ws.gradient;
                const std::vector<float> forces = e.ws.unilateral_forces;
                const std::vector<sv::ConeZone> zones = e.ws.row_zones;
                // The screen runs before the full trial, which may replace the recorded states
                // that the reuse test compares with. For the same reason the copies above are
                // taken again at every length.
                const sv::PrimalEvaluation screened = sv::evaluate_primal_trial_cost(alpha, kinetic, rows, e.ws);
                EXPECT_EQ(e.ws.gradient, gradient);
                EXPECT_EQ(e.ws.unilateral_forces, forces);
                EXPECT_EQ(e.ws.row_zones, zones);
                const sv::PrimalEvaluation full = sv::evaluate_primal_trial(alpha, kinetic, rows, e.ws);
                // Comparing bits is stricter than comparing floats, which would accept 0 and -0 as
                // equal.
                EXPECT_EQ(std::bit_cast<std::uint32_t>(screened.cost), std::bit_cast<std::uint32_t>(full.cost))
                    << alpha;
                EXPECT_EQ(screened.unchanged, full.unchanged) << alpha;
                ++(full.unchanged ? reusable : changed);
            }
        }
    }
    // Both outcomes must occur somewhere in the sweep, otherwise the agreement on unchanged would
    // prove little.
    EXPECT_GT(reusable, 0u);
    EXPECT_GT(changed, 0u);
}

TEST(PrimalEvaluation, CostRayIsTheChangeOfTheCostAlongTheStep) {
    // Along the Newton ray from v_f / 2, through sticking, sliding and
    // frictionless contacts, a bounded row and equality rows: at full length
    // the ray's change is the difference of the float costs, to their
    // rounding; at the shortest line-search length, where that difference is
    // lost in rounding, it is still alpha g.d to first order.
    for (std::size_t count : {3u, 10u}) {
        for (float mu : {50.0f, 0.05f, 0.0f}) {
            SCOPED_TRACE(testing::Message() << count << " bodies, mu " << mu);
            Evaluator e(bodies(count, mu));
            const sv::PrimalEvaluation start =
                e.at(Eigen::Map<const Eigen::VectorXf>(e.v_free.data(), Eigen::Index(e.v_free.size())) * 0.5f);
            e.ws.step = -e.ws.gradient;
            ASSERT_TRUE(sv::solve_cholesky_in_place(e.ws, false));
            const auto span = [](const Eigen::VectorXf& x) { return std::span<const float>(x.data(), x.size()); };
            e.ws.mass_step = e.ws.mass * e.ws.step;
            const sv::PrimalRows rows = e.rows();
            sv::prepare_step_rates(span(e.ws.step), rows.equality, rows.unilateral, e.ws.evaluation);
            // Along the ray the kinetic term is K + alpha beta + alpha^2 gamma / 2, with beta =
            // d.M(v - v_f) and gamma = d.M d. For mass 2, v - v_f = 0.5 and d = -0.5: K = 0.25,
            // beta = -0.5, gamma = 0.5, and the full step gives 0, as it lands on v_f.
            const double beta = sv::wide_dot(span(e.ws.step), span(e.ws.momentum_residual));
            const double gamma = sv::wide_dot(span(e.ws.step), span(e.ws.mass_step));
            const sv::CostRay ray(beta, gamma, rows.unilateral, rows.model, e.ws.evaluation);
            const double kinetic = start.kinetic + beta + 0.5 * gamma;
            const float trial = sv::evaluate_primal_trial_cost(1.0f, float(kinetic), rows, e.ws).cost;
            EXPECT_NEAR(ray.change(1.0f), double(trial) - start.cost, 1e-6 * std::abs(start.cost));

            const float alpha = 1.0f / 524288.0f;  // 2^-19
            const double slope = sv::wide_dot(span(e.ws.gradient), span(e.ws.step));
            // The slope is a divisor below, and a Newton step that is not a descent direction
            // would make the ratio meaningless.
            ASSERT_LT(slope, 0.0);
            // For a Newton step d.H d = -g.d, so to second order the ratio is 1 - alpha / 2, about
            // 1 - 9.5e-7, well within the tolerance.
            EXPECT_NEAR(ray.change(alpha) / (alpha * slope), 1.0, 1e-5);
        }
    }
}

TEST(CutStepStop, SettlesOnlyOnCutStepsThatStallBelowTheTolerance) {
    // Accepted steps (alpha, largest entry of the Newton step) and the
    // iteration that settles, 0 for none, at tolerance 0.001.
    struct Step {
        // The velocity entry that moves most moves by alpha * norm; that product is what the cases
        // below compare with the tolerance.
        float alpha, norm;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::size_t settles_at;
    };
    // Moves in the first case are 1.1e-4 and then 4.1e-4, settling at the second step. In the
    // second case 0.5 * 0.01 = 5e-3 exceeds the tolerance and breaks the run. The fourth case goes
    // 8e-4, 4e-4, 2e-4, 1e-4 and is still making progress. The last goes 4e-4, 2e-4, 2e-4, 2e-4:
    // one repeated move is not enough, the next one settles.
    const std::vector<Case> cases = {
        {"cut steps whose moves stay near 1e-4", {{0.004f, 0.028f}, {0.125f, 0.0033f}, {0.0156f, 0.03f}}, 2},
        {"a move above the tolerance between them", {{0.004f, 0.028f}, {0.5f, 0.01f}, {0.0156f, 0.03f}}, 0},
        {"a full step between them", {{0.004f, 0.028f}, {1.0f, 0.0009f}, {0.0156f, 0.03f}}, 0},
        {"moves halving towards a row's band", {{0.5f, 1.6e-3f}, {0.5f, 8e-4f}, {0.5f, 4e-4f}, {0.5f, 2e-4f}}, 0},
        {"halving, then stalling", {{0.5f, 8e-4f}, {0.5f, 4e-4f}, {0.25f, 8e-4f}, {0.125f, 1.6e-3f}}, 4},
    };
    for (const Case& c : cases) {
        // The answer depends on the steps seen before, so each case needs a fresh object.
        sv::CutStepStop stop;
        std::size_t settled = 0;
        for (std::size_t i = 0; i < c.steps.size() && settled == 0; ++i) {
            // Counted from 1, which leaves 0 to mean that no step settled.
            if (stop.settles(c.steps[i].alpha, c.steps[i].norm, 1e-3f)) settled = i + 1;
        }
        EXPECT_EQ(settled, c.settles_at) << c.what;
    }
}

TEST(SparsePrimalEvaluation, KeepsTheRowResidualsItFormedForTheLineSearch) {
    // After the solve the last evaluation at the returned velocity has left
    // every row's J v + b in the plan, bit for bit as the line search would
    // form them, and marked them ready.
    for (float mu : {50.0f, 0.05f, 0.0f}) {
        SCOPED_TRACE(testing::Message() << "mu " << mu);
        Evaluator e(bodies(10, mu));
        const sv::PrimalRows rows = e.rows();
        const std::size_t n = e.data.n(), ne = rows.equality.num_rows(), nu = rows.unilateral.num_rows();
        sv::SparseWorkspacePool pool;
        pool.prepare_effective_mass(n, ne, nu, e.system.mass_matrix.as_const());
        std::vector<float> velocity(n), equality_forces(ne), unilateral_forces(nu);
        const sv::SparsePrimalResult result =
            sv::solve_primal_system_sparse(e.v_free, e.v_free, rows.equality, rows.unilateral, e.model, 100, 1e-6f, pool,
                                           velocity, equality_forces, unilateral_forces);
        // At least one step must have been taken, or the kept residuals could be those of the
        // starting point.
        ASSERT_GT(result.iterations, 0u);
        const sv::PrimalConstraintEvaluationPlan kept = pool.workspace(n, ne, nu).evaluation;
        ASSERT_TRUE(kept.residuals_ready);
        sv::PrimalConstraintEvaluationPlan fresh = kept;
        // The copy brings the right sizes, but also the ready flag; cleared, it has the residuals
        // formed again from the returned velocity instead of comparing the kept values with
        // themselves.
        fresh.residuals_ready = false;
        sv::prepare_primal_residuals(velocity, rows.equality, rows.unilateral, e.model.unilateral_bias, fresh);
        const auto bits = [](const std::vector<float>& x) {
            std::vector<std::uint32_t> out;
            for (float f : x) out.push_back(std::bit_cast<std::uint32_t>(f));
            return out;
        };
        EXPECT_EQ(bits(kept.equality_residuals), bits(fresh.equality_residuals));
        EXPECT_EQ(bits(kept.unilateral_residuals), bits(fresh.unilateral_residuals));
    }
}

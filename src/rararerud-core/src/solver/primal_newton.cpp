#include "rararerud_core/solver/primal_newton.hpp"

#include "rararerud_core/solver/common.hpp"
#include "rararerud_core/solver/dump.hpp"
#include "rararerud_core/solver/line_search.hpp"
#include "rararerud_core/solver/primal_workspace.hpp"
#include "rararerud_core/solver/sparse_primal_newton.hpp"

#include <algebra_sparse/diagonal_block.hpp>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

namespace rararerud_core::solver {
namespace as = algebra_sparse;

namespace {

struct NewtonOutcome {
    std::uint64_t steps = 0;
    float residual = std::numeric_limits<float>::infinity();
    bool converged = false;
};

float max_abs(const Eigen::VectorXf& x) { return x.size() == 0 ? 0.0f : x.cwiseAbs().maxCoeff(); }

void fill_dense_mass(const as::DiagonalBlockMatrixViewMut& damped, Eigen::MatrixXf& dense) {
    dense.setZero();
    for (std::size_t k = 0; k < damped.num_blocks(); ++k) {
        const as::ConstBlockMap block = damped.view_block(k);
        const auto r0 = Eigen::Index(damped.block_row_offsets[k]);
        dense.block(r0, r0, block.rows(), block.cols()) = block;
    }
}

std::span<const float> as_span(const Eigen::VectorXf& x) { return {x.data(), std::size_t(x.size())}; }

void advance_residuals(float alpha, PrimalConstraintEvaluationPlan& plan) {
    for (std::size_t i = 0; i < plan.equality_residuals.size(); ++i) {
        plan.equality_residuals[i] += alpha * plan.equality_step_rates[i];
    }
    for (std::size_t i = 0; i < plan.unilateral_residuals.size(); ++i) {
        plan.unilateral_residuals[i] += alpha * plan.unilateral_step_rates[i];
    }
}

// The start of the iterations: `start` holds the previous step's solution
// carried over (v + dt a with the previous step's accelerations, so its
// constraint forces and active set), kept when its cost is below that of
// v_f, else v_f: a model at rest then starts at its minimum, and a stale
// warm start (the first step, velocities set from outside) is never worse
// than none. `scratch` is n floats.
void choose_start(const as::DiagonalBlockMatrixViewMut& damped, const ConstraintsView& rows,
                  const ConstraintModel& model, std::span<const float> v_free, std::span<float> scratch,
                  std::span<float> start) {
    for (std::size_t j = 0; j < v_free.size(); ++j) start[j] -= v_free[j];
    as::mul_bd_vec(damped.as_const(), start, scratch);
    const auto kinetic = static_cast<float>(0.5 * wide_dot(start, scratch));
    for (std::size_t j = 0; j < v_free.size(); ++j) start[j] += v_free[j];
    const float warm = kinetic + evaluate_constraint_cost(start, rows.equality, rows.unilateral, model);
    const float cold = evaluate_constraint_cost(v_free, rows.equality, rows.unilateral, model);
    if (!(warm < cold)) std::copy(v_free.begin(), v_free.end(), start.begin());
}

// The Newton iterations on the dense workspace from `start`.
NewtonOutcome dense_newton_loop(std::span<const float> v_free, std::span<const float> start, const PrimalRows& rows,
                                const SolverOptions& options, CachedPrimalWorkspace& ws) {
    const bool cached = ws.num_dofs() >= kFactorCacheMinDofs;
    ws.factor_valid = false;
    ws.evaluation.residuals_ready = false;
    ws.velocity = Eigen::Map<const Eigen::VectorXf>(start.data(), Eigen::Index(start.size()));
    NewtonOutcome out;
    PrimalEvaluation eval;
    bool full_due = true;
    bool skip_final = false;
    CutStepStop cut_stop;
    while (options.max_iterations > 0) {
        if (full_due) {
            eval = evaluate_primal_full(v_free, rows, ws);
        } else {
            eval.unchanged = true;
        }
        if (!std::isfinite(eval.cost) || !ws.gradient.allFinite()) break;
        ws.step = -ws.gradient;
        if (!solve_cholesky_in_place(ws, eval.unchanged)) break;
        const float norm = max_abs(ws.step);
        const bool last = newton_step_is_last(norm, options.tolerance);
        const float slope = ws.gradient.dot(ws.step);
        if (!(slope < 0.0f) || !std::isfinite(slope)) {
            if (!last) break;
            out.residual = norm;
            out.converged = true;
            return out;
        }
        prepare_step_rates(as_span(ws.step), rows.equality, rows.unilateral, ws.evaluation);
        ws.mass_step.noalias() = ws.mass * ws.step;
        // K(alpha) = K + alpha kinetic_slope + 1/2 alpha^2 kinetic_curvature.
        const float kinetic_slope = ws.step.dot(ws.momentum_residual);
        const float kinetic_curvature = ws.step.dot(ws.mass_step);
        const CostRay ray(wide_dot(as_span(ws.step), as_span(ws.momentum_residual)),
                          wide_dot(as_span(ws.step), as_span(ws.mass_step)), rows.unilateral, rows.model,
                          ws.evaluation);

        float alpha = 1.0f;
        std::optional<PrimalEvaluation> accepted;
        for (; alpha >= kMinStepLength; alpha *= 0.5f) {
            if (!ray.sufficient_decrease(alpha, slope)) continue;
            if (!moves_iterate(as_span(ws.velocity), alpha, as_span(ws.step))) break;
            const float kinetic = eval.kinetic + alpha * kinetic_slope + 0.5f * alpha * alpha * kinetic_curvature;
            const PrimalEvaluation trial = evaluate_primal_trial_cost(alpha, kinetic, rows, ws);
            if (std::isfinite(trial.cost)) {
                accepted = trial;
                break;
            }
        }
        if (!accepted) {
            if (!last) break;
            out.residual = norm;
            out.converged = true;
            return out;
        }
        // Trials are screened on the change of the cost; only an accepted
        // trial whose gradient and impulses the next iteration reuses is
        // evaluated fully.
        const bool reuse = cached && accepted->unchanged;
        if (reuse) evaluate_primal_trial(alpha, accepted->kinetic, rows, ws);
        ws.velocity += alpha * ws.step;
        ws.velocity_residual += alpha * ws.step;
        ws.momentum_residual += alpha * ws.mass_step;
        advance_residuals(alpha, ws.evaluation);
        eval.cost = accepted->cost;
        eval.kinetic = accepted->kinetic;
        ++out.steps;
        if (last || cut_stop.settles(alpha, norm, options.tolerance)) {
            // The forces are those of the new iterate.
            if (!reuse) evaluate_primal_full(v_free, rows, ws);
            out.residual = alpha * norm;
            out.converged = true;
            return out;
        }
        full_due = !reuse;
        if (out.steps == options.max_iterations) {
            skip_final = !full_due;
            break;
        }
    }
    if (skip_final) {
        eval.unchanged = true;
    } else {
        eval = evaluate_primal_full(v_free, rows, ws);
    }
    ws.step = -ws.gradient;
    if (solve_cholesky_in_place(ws, eval.unchanged)) {
        out.residual = max_abs(ws.step);
        out.converged = options.tolerance > out.residual;
    }
    return out;
}

// Solves a step takes at most: each after the first starts from the one
// before with the partings of the contacts that slide there (see
// `part_sliding_contacts`), until none changes by the tolerance.
constexpr int kPartingPasses = 4;

IslandIterationResult family_result(std::size_t rows, const NewtonOutcome& outcome) {
    if (rows == 0) return {};
    return {outcome.steps, outcome.residual, !outcome.converged};
}

}  // namespace

IslandSolverOutput solve_primal_newton(ImpulseDynamicSystem& system, std::uint8_t backend) {
    const auto start = std::chrono::steady_clock::now();
    system.validate();
    const std::size_t n = system.v.size();
    const std::size_t ne = system.num_equality_rows();
    const std::size_t nu = system.num_unilateral_rows();
    const bool has_rows = ne + nu > 0;
    const bool sparse = backend == kPrimalNewtonSparse;
    vorrik_utils::mem::ObjectPools& pools = system.pool;
    std::optional<vorrik_utils::mem::Guard<PrimalWorkspacePool>> dense_pool;
    std::optional<vorrik_utils::mem::Guard<SparseWorkspacePool>> sparse_pool;
    if (has_rows && sparse) sparse_pool.emplace(pools.take<SparseWorkspacePool>());
    if (has_rows && !sparse) dense_pool.emplace(pools.take<PrimalWorkspacePool>());

    // Free velocity from the block factors of the damped mass matrix, which
    // stays in place for the workspaces to copy.
    auto momentum = pools.take_sized<float>(n);
    auto v_free = pools.take_sized<float>(n);
    auto factored = pools.take<FactoredInertia>();
    // The free velocity's set-up overwrites the previous step's accelerations.
    auto warm = pools.take_sized<float>(n);
    if (has_rows) {
        for (std::size_t j = 0; j < n; ++j) (*warm)[j] = system.v[j] + system.dt * system.acceleration[j];
    }
    compute_free_velocity_factored(system, *factored, *momentum, *v_free);
    CachedPrimalWorkspace* ws = nullptr;
    if (dense_pool) {
        ws = &(*dense_pool)->workspace(n, ne, nu);
        fill_dense_mass(system.mass_matrix, ws->mass);
    }
    if (sparse_pool) (*sparse_pool)->prepare_effective_mass(n, ne, nu, system.mass_matrix.as_const());

    std::optional<SolverDump> dump = prepare_solver_dump({
        .backend = sparse ? "primal_newton_sparse" : "primal_newton",
        .options = system.options,
        .v_free = *v_free,
        .v = system.v,
        .dt = system.dt,
        .damped_h = system.mass_matrix.as_const(),
        .elimination_parents = system.elimination_parents,
        .constraints = system.constraints ? &*system.constraints : nullptr,
        .lambda = system.lambda,
        .eq_lambda = system.eq_lambda,
    });

    IslandSolverOutput output;
    output.num_equality_rows = ne;
    output.num_unilateral_rows = nu;
    if (!has_rows) {
        write_velocity_state(system.v, system.acceleration, *v_free, system.dt);
    } else {
        const ConstraintsView& constraints = *system.constraints;
        auto model = pools.take<ConstraintModel>();
        build_constraint_model(*model, constraints, system.mass_matrix, *factored, system.v);
        // The momentum is no longer needed: it serves as scratch, then holds
        // the sparse back end's iterate.
        choose_start(system.mass_matrix, constraints, *model, *v_free, *momentum, *warm);
        // The start's slips predict the step's: a contact that slid on slides
        // on nearly as fast, one that stuck stays stuck. The partings there
        // are settled first, as the cone at the start depends on them.
        float guessed = part_sliding_contacts(*model, constraints.unilateral, *warm, Parting::guess);
        for (int pass = 1; pass < kPartingPasses && guessed > system.options.tolerance; ++pass) {
            guessed = part_sliding_contacts(*model, constraints.unilateral, *warm, Parting::correction);
        }
        NewtonOutcome outcome;
        // The passes share the iteration cap.
        SolverOptions budget = system.options;
        std::uint64_t steps = 0;
        for (int pass = 1;; ++pass) {
            budget.max_iterations = system.options.max_iterations - steps;
            std::span<const float> solved;
            if (sparse) {
                const SparsePrimalResult result = solve_primal_system_sparse(
                    *v_free, *warm, constraints.equality, constraints.unilateral, *model, budget.max_iterations,
                    budget.tolerance, **sparse_pool, *momentum, system.eq_lambda, system.lambda);
                outcome = {result.iterations, result.last_step_norm, result.converged};
                solved = *momentum;
            } else {
                const PrimalRows rows{constraints.equality, constraints.unilateral, *model};
                outcome = dense_newton_loop(*v_free, *warm, rows, budget, *ws);
                solved = std::span<const float>(ws->velocity.data(), n);
            }
            steps += outcome.steps;
            if (pass == kPartingPasses || !outcome.converged || steps >= system.options.max_iterations) break;
            const float change = part_sliding_contacts(*model, constraints.unilateral, solved, Parting::correction);
            if (!(change > system.options.tolerance)) break;
            std::copy(solved.begin(), solved.end(), warm->begin());
        }
        outcome.steps = steps;
        if (sparse) {
            write_velocity_state(system.v, system.acceleration, *momentum, system.dt);
        } else {
            std::copy(ws->equality_forces.begin(), ws->equality_forces.end(), system.eq_lambda.begin());
            std::copy(ws->unilateral_forces.begin(), ws->unilateral_forces.end(), system.lambda.begin());
            write_velocity_state(system.v, system.acceleration, std::span<const float>(ws->velocity.data(), n),
                                 system.dt);
        }
        output.equality_iter_result = family_result(ne, outcome);
        output.unilateral_iter_result = family_result(nu, outcome);
    }
    output.thread_id = current_thread_id();
    output.elapsed = elapsed_since(start);
    finish_solver_dump(dump, system.v, system.lambda, system.eq_lambda, output.equality_iter_result,
                       output.unilateral_iter_result);
    return output;
}

}  // namespace rararerud_core::solver

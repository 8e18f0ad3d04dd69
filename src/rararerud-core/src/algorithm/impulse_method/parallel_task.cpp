/*
 * Solves a range of islands, dividing it into tasks of similar cost. run_job halves a task until
 * split declines, then run_inner solves the remaining islands one after another. Tasks share one
 * system and its prefix cost sums, but each works on the slices and outputs of its own islands, so
 * the partitions must not overlap.
 */
#include "rararerud_core/algorithm/impulse_method/parallel_task.hpp"

#include "rararerud_core/solver/dense.hpp"
#include "rararerud_core/solver/primal_newton.hpp"
#include "rararerud_core/solver/sparse.hpp"

#include <algebra_sparse/diagonal_block.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <cmath>
#include <limits>

namespace rararerud_core::algorithm::impulse_method {
namespace as = algebra_sparse;
namespace check = vorrik_utils::check;

namespace {

solver::IslandSolverOutput solve_island(IslandedDynamicSystem& islanded, std::size_t island,
                                        const IslandSolveParams& params, vorrik_utils::mem::ObjectPools& pool) {
    const IslandPartition& part = islanded.partitions[island];
    check::that(part.num_massgroups > 0, "partition.num_massgroups > 0");
    const std::size_t dof_offset = part.dof_offset;
    const std::size_t num_dofs = part.num_dofs;
    // There is one more offset than there are mass groups, because block k runs from offset k to
    // offset k + 1.
    const std::span<const std::size_t> block_rows =
        check::slice(islanded.block_row_offsets, part.massgroup_offset, part.num_massgroups + 1);
    const std::span<const std::size_t> block_elements =
        check::slice(islanded.block_element_offsets, part.massgroup_offset, part.num_massgroups + 1);
    const std::span<std::size_t> row_to_block = check::slice(islanded.row_to_block, dof_offset, num_dofs);
    as::compute_row_to_block(block_rows, row_to_block);

    std::optional<solver::ConstraintsView> constraints;
    const std::size_t nu = part.num_unilateral_rows;
    const std::size_t ne = part.num_equality_rows;
    if (nu + ne > 0) {
        constraints = solver::ConstraintsView{
            islanded.unilateral.view(island, part.unilateral_row_offset, part.unilateral_row_offset + nu),
            islanded.equality.view(island, part.equality_row_offset, part.equality_row_offset + ne)};
    }
    // The spans point into the islanded system's arrays, so whatever a solver writes through them
    // lands there without copying back.
    solver::ImpulseDynamicSystem system{
        .joint_damping = part.has_joint_damping != 0
                             ? std::optional<std::span<const float>>(check::slice(islanded.joint_damping, dof_offset, num_dofs))
                             : std::nullopt,
        .options = params.options,
        .mass_matrix = {check::slice(islanded.mass_matrix, part.mass_element_offset, part.num_mass_elements), block_rows,
                        block_elements, row_to_block},
        .elimination_parents = check::slice(islanded.elimination_parents, dof_offset, num_dofs),
        .damping = islanded.damping.view(part.damping_force_offset, part.num_damping_forces),
        .pool = pool,
        .bias_force = check::slice(islanded.bias_force, dof_offset, num_dofs),
        .constraints = constraints,
        .v = check::slice(islanded.v, dof_offset, num_dofs),
        .acceleration = check::slice(islanded.acceleration, dof_offset, num_dofs),
        .explicit_force = check::slice(islanded.explicit_force, dof_offset, num_dofs),
        .explicit_acceleration = check::slice(islanded.explicit_acceleration, dof_offset, num_dofs),
        .lambda = check::slice(islanded.lambda, part.unilateral_row_offset, nu),
        .eq_lambda = check::slice(islanded.eq_lambda, part.equality_row_offset, ne),
        .dt = params.dt,
    };
    switch (choose_backend(params.options.solver_type, nu + ne, params.backend)) {
        case BackendChoice::Sparse: return solver::solve_sparse(system);
        case BackendChoice::Dense: return solver::solve_dense(system);
        case BackendChoice::NewtonDense: return solver::solve_primal_newton(system, 0);
        case BackendChoice::NewtonSparse: return solver::solve_primal_newton(system, solver::kPrimalNewtonSparse);
    }
    check::unreachable();
}

void run_job(const ParallelTask& task, const IslandSolveParams& params) {
    // Both lambdas refer to halves on this stack frame, so fork_join has to finish them before it
    // returns.
    if (auto halves = task.split()) {
        vorrik_utils::thread_pool::fork_join([&] { run_job(halves->first, params); },
                                             [&] { run_job(halves->second, params); });
    } else {
        // The pool is requested where the leaf task runs, not handed down from the thread that
        // started the job.
        task.run_inner(params, vorrik_utils::mem::mem_pool());
    }
}

}  // namespace

std::optional<std::pair<ParallelTask, ParallelTask>> ParallelTask::split() const {
    const std::size_t count = size();
    if (count < 2) return std::nullopt;
    // The sums count from island 0, so minus_cost, the sum before begin, is taken off each one.
    const double* prefix = system->prefix_cost_sums.data() + begin;
    const double cost_before = minus_cost;
    const double total = prefix[count - 1] - cost_before;
    if (total < kSplitCost) return std::nullopt;
    const double half = total * 0.5;
    if (count == 2) return split_at(1);
    std::size_t lo = 0, hi = count - 1, best_i = 0;
    double best = std::numeric_limits<double>::infinity();
    bool stopped = false;
    // mid lies strictly between lo and hi, so either update keeps lo <= hi and the unsigned
    // difference cannot wrap.
    while (hi - lo >= 2) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const double cost_to_mid = prefix[mid] - cost_before;
        const double miss = std::abs(cost_to_mid - half);
        if (miss < best) best_i = mid;
        best = std::min(best, miss);
        if (half > cost_to_mid) {
            lo = mid + 1;
        } else if (cost_to_mid > half) {
            hi = mid - 1;
        } else {
            best_i = mid;
            stopped = true;
            break;
        }
    }
    // The search can end with one or two islands untested. For sums 10, 12, 15, 30 the half is 15:
    // index 1 is tested and misses by 3, then the loop ends with lo = 2 and hi = 3. Index 2 misses
    // by 0, so the left part gets three islands.
    if (!stopped) {
        const double miss_lo = std::abs(prefix[lo] - cost_before - half);
        if (miss_lo < best) {
            best_i = lo;
            best = std::min(best, miss_lo);
        }
        if (std::abs(prefix[hi] - cost_before - half) < best) best_i = hi;
    }
    // best_i is the last island of the left part. The task's final island misses by exactly half,
    // never less than the best so far, so it is not chosen and the right part is not empty.
    return split_at(best_i + 1);
}

std::pair<ParallelTask, ParallelTask> ParallelTask::split_at(std::size_t k) const {
    if (k > size()) vorrik_utils::panic("mid > len");
    // The right part starts from the sum at the left part's last island: begin 4 and k 3 use
    // element 6. With k = 0 the left part is empty and the right keeps the old minus_cost.
    const double right_minus = k == 0 ? minus_cost : system->prefix_cost_sums[begin + k - 1];
    return {ParallelTask{system, begin, begin + k, minus_cost}, ParallelTask{system, begin + k, end, right_minus}};
}

void ParallelTask::run_inner(const IslandSolveParams& params, vorrik_utils::mem::ObjectPools& pool) const {
    for (std::size_t i = begin; i < end; ++i) system->outputs[i] = solve_island(*system, i, params, pool);
}

bool solve_in_parallel(std::span<const double> prefix_cost_sums) {
    // The size test comes first because back needs a nonempty span; a lone island runs
    // sequentially whatever it costs.
    return prefix_cost_sums.size() >= 2 && prefix_cost_sums.back() > kParallelCost;
}

void parallel_for_job(const ParallelTask& task, const IslandSolveParams& params) {
    // isolate keeps a thread that waits inside this job from picking up tasks from outside it.
    vorrik_utils::thread_pool::native::thread_pool().run(
        [&] { tbb::this_task_arena::isolate([&] { run_job(task, params); }); });
}

}  // namespace rararerud_core::algorithm::impulse_method

#include "rararerud_core/algorithm/impulse_method/parallel_task.hpp"

#include "rararerud_core/solver/dense.hpp"
#include "rararerud_core/solver/primal_newton.hpp"
#include "rararerud_core/solver/sparse.hpp"

#include <algebra_sparse/diagonal_block.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <cmath>
#include <limits>

namespace rararerud_core::algorithm::impulse_method {
namespace as = algebra_sparse;

namespace {

template <class T>
std::span<T> cut_mut(std::vector<T>& list, std::size_t first, std::size_t count) {
    if (first + count > list.size()) {
        vorrik_utils::panic("range end index {} out of range for slice of length {}", first + count, list.size());
    }
    return std::span<T>(list).subspan(first, count);
}

template <class T>
std::span<const T> cut(const std::vector<T>& list, std::size_t first, std::size_t count) {
    if (first + count > list.size()) {
        vorrik_utils::panic("range end index {} out of range for slice of length {}", first + count, list.size());
    }
    return std::span<const T>(list).subspan(first, count);
}

solver::IslandSolverOutput solve_island(IslandedDynamicSystem& s, std::size_t island, const IslandSolveParams& params,
                                        vorrik_utils::mem::ObjectPools& pool) {
    const IslandPartition& part = s.partitions[island];
    if (!(part.num_massgroups > 0)) vorrik_utils::panic("assertion failed: partition.num_massgroups > 0");
    const std::size_t d0 = part.dof_offset;
    const std::size_t nd = part.num_dofs;
    const std::span<const std::size_t> block_rows = cut(s.block_row_offsets, part.massgroup_offset, part.num_massgroups + 1);
    const std::span<const std::size_t> block_elements =
        cut(s.block_element_offsets, part.massgroup_offset, part.num_massgroups + 1);
    const std::span<std::size_t> row_to_block = cut_mut(s.row_to_block, d0, nd);
    as::compute_row_to_block(block_rows, row_to_block);

    std::optional<solver::ConstraintsView> constraints;
    const std::size_t nu = part.num_unilateral_rows;
    const std::size_t ne = part.num_equality_rows;
    if (nu + ne > 0) {
        constraints = solver::ConstraintsView{
            s.unilateral.view(island, part.unilateral_row_offset, part.unilateral_row_offset + nu),
            s.equality.view(island, part.equality_row_offset, part.equality_row_offset + ne)};
    }
    solver::ImpulseDynamicSystem system{
        .joint_damping = part.has_joint_damping != 0
                             ? std::optional<std::span<const float>>(cut(s.joint_damping, d0, nd))
                             : std::nullopt,
        .options = params.options,
        .mass_matrix = {cut_mut(s.mass_matrix, part.mass_element_offset, part.num_mass_elements), block_rows,
                        block_elements, row_to_block},
        .elimination_parents = cut_mut(s.elimination_parents, d0, nd),
        .damping = s.damping.view(part.damping_force_offset, part.num_damping_forces),
        .pool = pool,
        .bias_force = cut(s.bias_force, d0, nd),
        .constraints = constraints,
        .v = cut_mut(s.v, d0, nd),
        .acceleration = cut_mut(s.acceleration, d0, nd),
        .explicit_force = cut(s.explicit_force, d0, nd),
        .explicit_acceleration = cut(s.explicit_acceleration, d0, nd),
        .lambda = cut_mut(s.lambda, part.unilateral_row_offset, nu),
        .eq_lambda = cut_mut(s.eq_lambda, part.equality_row_offset, ne),
        .dt = params.dt,
    };
    switch (choose_backend(params.options.solver_type, nu + ne, params.backend)) {
        case BackendChoice::Sparse: return solver::solve_sparse(system);
        case BackendChoice::Dense: return solver::solve_dense(system);
        case BackendChoice::NewtonDense: return solver::solve_primal_newton(system, 0);
        case BackendChoice::NewtonSparse: return solver::solve_primal_newton(system, solver::kPrimalNewtonSparse);
    }
    vorrik_utils::panic("internal error: entered unreachable code");
}

void run_job(const ParallelTask& task, const IslandSolveParams& params) {
    if (auto halves = task.split()) {
        vorrik_utils::thread_pool::fork_join([&] { run_job(halves->first, params); },
                                             [&] { run_job(halves->second, params); });
    } else {
        task.run_inner(params, vorrik_utils::mem::mem_pool());
    }
}

}  // namespace

std::optional<std::pair<ParallelTask, ParallelTask>> ParallelTask::split() const {
    const std::size_t c = size();
    if (c < 2) return std::nullopt;
    const double* p = system->prefix_cost_sums.data() + begin;
    const double m = minus_cost;
    const double total = p[c - 1] - m;
    if (total < kSplitCost) return std::nullopt;
    const double half = total * 0.5;
    if (c == 2) return split_at(1);
    std::size_t lo = 0, hi = c - 1, best_i = 0;
    double best = std::numeric_limits<double>::infinity();
    bool stopped = false;
    while (hi - lo >= 2) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const double d = p[mid] - m;
        const double e = std::abs(d - half);
        if (e < best) best_i = mid;
        best = std::min(best, e);
        if (half > d) {
            lo = mid + 1;
        } else if (d > half) {
            hi = mid - 1;
        } else {
            best_i = mid;
            stopped = true;
            break;
        }
    }
    if (!stopped) {
        const double e_lo = std::abs(p[lo] - m - half);
        if (e_lo < best) {
            best_i = lo;
            best = std::min(best, e_lo);
        }
        if (std::abs(p[hi] - m - half) < best) best_i = hi;
    }
    return split_at(best_i + 1);
}

std::pair<ParallelTask, ParallelTask> ParallelTask::split_at(std::size_t k) const {
    if (k > size()) vorrik_utils::panic("mid > len");
    const double right_minus = k == 0 ? minus_cost : system->prefix_cost_sums[begin + k - 1];
    return {ParallelTask{system, begin, begin + k, minus_cost}, ParallelTask{system, begin + k, end, right_minus}};
}

void ParallelTask::run_inner(const IslandSolveParams& params, vorrik_utils::mem::ObjectPools& pool) const {
    for (std::size_t i = begin; i < end; ++i) system->outputs[i] = solve_island(*system, i, params, pool);
}

bool solve_in_parallel(std::span<const double> prefix_cost_sums) {
    return prefix_cost_sums.size() >= 2 && prefix_cost_sums.back() > kParallelCost;
}

void parallel_for_job(const ParallelTask& task, const IslandSolveParams& params) {
    vorrik_utils::thread_pool::native::thread_pool().run(
        [&] { tbb::this_task_arena::isolate([&] { run_job(task, params); }); });
}

}  // namespace rararerud_core::algorithm::impulse_method

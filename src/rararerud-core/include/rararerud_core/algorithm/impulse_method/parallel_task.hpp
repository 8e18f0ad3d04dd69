#pragma once

// A contiguous range of islands of one islanded system, solved on one thread
// or split by estimated cost over the shared worker pool.

#include "rararerud_core/algorithm/impulse_method/islanded_system.hpp"

#include <vorrik_utils/mem/object.hpp>

#include <optional>
#include <span>
#include <utility>

namespace rararerud_core::algorithm::impulse_method {

/// Islands [begin, end) of `system`. Every island owns disjoint slices of the
/// system's arrays, so tasks over disjoint ranges run concurrently without
/// locks.
struct ParallelTask {
    IslandedDynamicSystem* system = nullptr;
    std::size_t begin = 0;
    std::size_t end = 0;
    /// Prefix cost just before the first island.
    double minus_cost = 0.0;

    std::size_t size() const { return end - begin; }
    /// Two halves of about equal cost, or nothing when the task is too cheap
    /// (below 5000) or holds a single island.
    std::optional<std::pair<ParallelTask, ParallelTask>> split() const;
    /// Islands [0, k) and [k, size).
    std::pair<ParallelTask, ParallelTask> split_at(std::size_t k) const;
    /// Solves every island of the task in order on the calling thread.
    void run_inner(const IslandSolveParams& params, vorrik_utils::mem::ObjectPools& pool) const;
};

/// Solves `task` inside the shared worker pool, splitting it recursively.
void parallel_for_job(const ParallelTask& task, const IslandSolveParams& params);

inline constexpr double kSplitCost = 5000.0;
inline constexpr double kParallelCost = 10000.0;

/// Whether islands with these prefix costs are worth spreading over the
/// worker pool: at least two of them, costing more than `kParallelCost`.
bool solve_in_parallel(std::span<const double> prefix_cost_sums);

}  // namespace rararerud_core::algorithm::impulse_method

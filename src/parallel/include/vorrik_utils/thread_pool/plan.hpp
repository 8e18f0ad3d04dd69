#pragma once

// How the shared pool is sized and pinned, as pure functions of the options
// and of what the platform reports, so the policy is testable without real
// CPU masks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorrik_utils::thread_pool {

/// The argument of `init`.
struct ThreadPoolOptions {
    /// Absent or 0: one worker per available CPU.
    std::optional<std::uint64_t> num_threads;
    /// CPUs to pin workers to, in order; worker i runs on entry i mod length.
    /// Duplicates are allowed.
    std::optional<std::vector<std::uint64_t>> core_ids;
};

namespace native {

using CpuList = std::vector<std::uint64_t>;

/// Thread count and optional pin list of a pool about to be built.
struct PoolPlan {
    std::size_t num_threads = 1;
    std::optional<CpuList> pin_list;

    bool operator==(const PoolPlan&) const = default;
};

/// CPU numbers (0..1023) in the calling thread's affinity mask, ascending;
/// nothing when the query fails.
std::optional<CpuList> available_cpus();

/// The platform's available parallelism, 1 when unknown.
std::size_t available_parallelism();

/// One worker per available CPU, pinned in ascending order; without a usable
/// CPU list, `parallelism` unpinned workers.
PoolPlan default_plan(const std::optional<CpuList>& available, std::size_t parallelism);

/// The plan of `init`. `query_available` is asked once for the default count
/// and once more to check `core_ids`. Throws `ThreadPoolInitError`
/// (`EmptyCoreIds`, `NoAvailableCoreIds`, `UnknownCoreId`).
PoolPlan init_plan(const ThreadPoolOptions& options,
                   const std::function<std::optional<CpuList>()>& query_available,
                   std::size_t parallelism);

/// The CPU that worker `worker_index` is pinned to. `pin_list` is not empty.
std::uint64_t pinned_cpu(const CpuList& pin_list, std::size_t worker_index);

}  // namespace native
}  // namespace vorrik_utils::thread_pool

/*
 * Works out how many workers a pool gets and which CPUs they are bound to, without starting a
 * thread. The calling thread's CPU mask and the hardware thread count feed the default plan;
 * `init_plan` lays the caller's options over it and throws when a core list cannot be met. Later
 * `pinned_cpu` turns a worker's slot into a CPU of the planned list.
 */
#include <vorrik_utils/thread_pool/error.hpp>
#include <vorrik_utils/thread_pool/plan.hpp>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <thread>

namespace vorrik_utils::thread_pool::native {

std::optional<CpuList> available_cpus() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (pthread_getaffinity_np(pthread_self(), sizeof(mask), &mask) != 0) return std::nullopt;
    CpuList cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &mask)) cpus.push_back(static_cast<std::uint64_t>(cpu));
    }
    return cpus;
}

std::size_t available_parallelism() {
    const unsigned count = std::thread::hardware_concurrency();
    // The standard lets `hardware_concurrency` return 0 when the count is unknown.
    return count == 0 ? 1 : count;
}

namespace {

bool usable(const std::optional<CpuList>& cpus) { return cpus && !cpus->empty(); }

}  // namespace

PoolPlan default_plan(const std::optional<CpuList>& available, std::size_t parallelism) {
    if (usable(available)) return {available->size(), available};
    return {std::max<std::size_t>(parallelism, 1), std::nullopt};
}

PoolPlan init_plan(const ThreadPoolOptions& options,
                   const std::function<std::optional<CpuList>()>& query_available,
                   std::size_t parallelism) {
    const std::optional<CpuList> available = query_available();
    // A count of 0 is treated like no count.
    const bool explicit_count = options.num_threads && *options.num_threads > 0;

    if (!options.core_ids) {
        if (!explicit_count) return default_plan(available, parallelism);
        // A bare count turns pinning off, even when the allowed CPUs are known.
        return {static_cast<std::size_t>(*options.num_threads), std::nullopt};
    }

    const CpuList& core_ids = *options.core_ids;
    if (core_ids.empty()) throw ThreadPoolInitError::empty_core_ids();
    // The ids are checked against a fresh query; the first answer only serves the default count.
    const std::optional<CpuList> allowed = query_available();
    if (!allowed) throw ThreadPoolInitError::no_available_core_ids();
    for (const std::uint64_t id : core_ids) {
        if (std::find(allowed->begin(), allowed->end(), id) == allowed->end()) {
            throw ThreadPoolInitError::unknown_core_id(id);
        }
    }
    // The default count follows the allowed CPUs, not the length of `core_ids`: {2, 3} with 8
    // allowed CPUs gives 8 workers.
    const std::size_t count = explicit_count ? static_cast<std::size_t>(*options.num_threads)
                                             : default_plan(available, parallelism).num_threads;
    return {count, core_ids};
}

std::uint64_t pinned_cpu(const CpuList& pin_list, std::size_t worker_index) {
    // Wraps round: with {2, 3}, worker 5 takes entry 5 % 2 = 1, CPU 3. The list must not be empty,
    // or the modulo divides by zero.
    return pin_list[worker_index % pin_list.size()];
}

}  // namespace vorrik_utils::thread_pool::native

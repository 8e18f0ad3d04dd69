#include <vorrik_utils/thread_pool.hpp>

#include "worker_observer.hpp"

#include <fmt/format.h>

#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>
#include <mutex>
#include <thread>

namespace vorrik_utils::thread_pool::native {

namespace {

// One more than the arena's size: the limit counts the external thread that
// the runtime always keeps room for, and the arena reserves no slot for it.
constexpr std::size_t max_threads = INT_MAX - 1;

std::mutex supply_mutex;
// The summed sizes of the pools alive now.
std::size_t live_workers = 0;

// The runtime starts at most (parallelism limit - 1) workers, by default one
// fewer than the CPUs; raise the limit so every live pool really gets its
// `num_threads` workers at once. It covers the sum, not the largest: a
// worker of one pool that calls into another only waits there, so a pool
// whose workers all wait in another would otherwise leave it none. Kept for
// the rest of the process and only ever raised.
void allow_workers(std::size_t num_threads) {
    static std::unique_ptr<tbb::global_control> control;
    const std::lock_guard lock(supply_mutex);
    live_workers += num_threads;
    const std::size_t needed = std::min(live_workers, max_threads) + 1;
    if (tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism) >= needed) return;
    control = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, needed);
}

void release_workers(std::size_t num_threads) {
    const std::lock_guard lock(supply_mutex);
    live_workers -= num_threads;
}

}  // namespace

ThreadPool::ThreadPool(std::optional<CpuList> pin_list, std::size_t num_threads)
    : num_threads_(num_threads),
      pin_list_(std::move(pin_list)),
      arena_(static_cast<int>(num_threads), /*reserved_for_masters=*/0) {
    allow_workers(num_threads_);
    arena_.initialize();
    observer_ = std::make_unique<WorkerObserver>(arena_, pin_list_);
}

ThreadPool::~ThreadPool() {
    release_workers(num_threads_);
    // A pool dropped by one of its own workers cannot wait for itself.
    if (!is_worker()) observer_->wait_until_workers_left(std::chrono::seconds(1));
}

bool ThreadPool::is_worker() const noexcept { return worker_pool_id() == observer_->id(); }

bool ThreadPool::in_a_pool() noexcept { return worker_pool_id() != 0; }

bool ThreadPool::starts_soon(const std::atomic<bool>& started) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (!started.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

void ThreadPool::cancelled() { vorrik_utils::panic("a job handed to the worker pool was cancelled before it ran"); }

std::unique_ptr<ThreadPool> build_thread_pool(std::optional<CpuList> pin_list, std::size_t num_threads) {
    if (num_threads == 0) throw BuildPoolError("thread count must be at least 1");
    if (num_threads > max_threads) {
        throw BuildPoolError(fmt::format("thread count {} exceeds the maximum of {}", num_threads, max_threads));
    }
    if (pin_list && pin_list->empty()) throw BuildPoolError("pin list is empty");
    try {
        return std::unique_ptr<ThreadPool>(new ThreadPool(std::move(pin_list), num_threads));
    } catch (const std::exception& error) {
        throw BuildPoolError(error.what());
    }
}

}  // namespace vorrik_utils::thread_pool::native

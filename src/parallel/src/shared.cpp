#include <vorrik_utils/thread_pool.hpp>

#include <atomic>
#include <mutex>

namespace vorrik_utils::thread_pool::native {

namespace {

// THREAD_POOL: empty until the first successful build, then never emptied.
// The published pool is never destroyed; its workers live until exit.
std::atomic<ThreadPool*> shared_pool{nullptr};
// Serialises the lazy default build, so concurrent first users wait for it.
std::mutex lazy_build;

bool publish(std::unique_ptr<ThreadPool>& pool) {
    ThreadPool* expected = nullptr;
    if (!shared_pool.compare_exchange_strong(expected, pool.get(), std::memory_order_acq_rel)) return false;
    static_cast<void>(pool.release());
    return true;
}

}  // namespace

ThreadPool& thread_pool() {
    if (ThreadPool* pool = shared_pool.load(std::memory_order_acquire)) return *pool;
    const std::lock_guard lock(lazy_build);
    if (ThreadPool* pool = shared_pool.load(std::memory_order_acquire)) return *pool;

    const PoolPlan plan = default_plan(available_cpus(), available_parallelism());
    std::unique_ptr<ThreadPool> pool;
    try {
        pool = build_thread_pool(plan.pin_list, plan.num_threads);
    } catch (const BuildPoolError& error) {
        vorrik_utils::panic("failed to initialize the shared worker pool: {}",
                            ThreadPoolInitError::build_pool(error).debug());
    }
    // A concurrent `init` may have won meanwhile; its pool is the shared one.
    publish(pool);
    return *shared_pool.load(std::memory_order_acquire);
}

void init(ThreadPoolOptions options) {
    {
        // Waits for a lazy build in progress, which then counts as published.
        const std::lock_guard lock(lazy_build);
        if (shared_pool.load(std::memory_order_acquire)) throw ThreadPoolInitError::already_initialized();
    }
    const PoolPlan plan = init_plan(options, available_cpus, available_parallelism());
    std::unique_ptr<ThreadPool> pool;
    try {
        pool = build_thread_pool(plan.pin_list, plan.num_threads);
    } catch (const BuildPoolError& error) {
        throw ThreadPoolInitError::build_pool(error);
    }
    // The loser of a concurrent publication drops its own pool.
    if (!publish(pool)) throw ThreadPoolInitError::already_initialized();
}

}  // namespace vorrik_utils::thread_pool::native

namespace vorrik_utils::thread_pool {

void init(ThreadPoolOptions options) { native::init(std::move(options)); }

}  // namespace vorrik_utils::thread_pool

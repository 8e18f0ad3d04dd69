#pragma once

// The one process-wide worker pool. Every parallel loop of the simulator
// (batched kernels, island solving, ray-cast sensors) runs inside it, so the
// thread count and CPU pinning are decided once for the whole process.

#include <vorrik_utils/thread_pool/error.hpp>
#include <vorrik_utils/thread_pool/plan.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_invoke.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace vorrik_utils::thread_pool {

namespace native {

class PinningObserver;

/// A worker pool: one task arena of exactly `num_threads` workers, each
/// pinned on entry when a pin list is given.
class ThreadPool {
public:
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    std::size_t num_threads() const noexcept { return num_threads_; }
    const std::optional<CpuList>& pin_list() const noexcept { return pin_list_; }

    /// Runs `job` inside the pool and waits for it; returns its result.
    /// On a thread already working in this pool the job runs in place;
    /// any other thread enters the pool (or queues the job when every slot
    /// is busy) and waits. An exception thrown by the job reaches the caller.
    template <class F>
    decltype(auto) run(F&& job) {
        return arena_.execute(std::forward<F>(job));
    }

private:
    friend std::unique_ptr<ThreadPool> build_thread_pool(std::optional<CpuList> pin_list,
                                                         std::size_t num_threads);
    ThreadPool(std::optional<CpuList> pin_list, std::size_t num_threads);

    std::size_t num_threads_;
    std::optional<CpuList> pin_list_;
    tbb::task_arena arena_;
    // Declared after the arena: it stops observing before the arena goes.
    std::unique_ptr<PinningObserver> observer_;
};

/// The only place a pool is built: exactly `num_threads` workers (at least
/// 1), worker i pinned to `pin_list[i mod length]` when a list is given.
/// Throws `BuildPoolError`.
std::unique_ptr<ThreadPool> build_thread_pool(std::optional<CpuList> pin_list, std::size_t num_threads);

/// The shared pool, built on first use with the default policy. A failed
/// build throws `vorrik_utils::Panic` and leaves the pool unbuilt.
ThreadPool& thread_pool();

/// Builds and publishes the shared pool; throws `ThreadPoolInitError`.
void init(ThreadPoolOptions options);

}  // namespace native

/// Builds and publishes the shared pool from explicit options; throws
/// `ThreadPoolInitError`. Must come before the pool's first use.
void init(ThreadPoolOptions options);

/// Calls `body(first, last)` on subranges of [begin, end) inside the shared
/// pool and waits. Subranges hold at most `grain` indices (0 counts as 1) and
/// are split the same way whatever the thread count. The wait is isolated: a
/// thread waiting here only takes tasks of this loop, never another world's
/// step, so per-thread scratch it holds stays its own. The first exception
/// thrown by a body reaches the caller.
template <class Body>
void parallel_for(std::size_t begin, std::size_t end, std::size_t grain, Body&& body) {
    if (begin >= end) return;
    const tbb::blocked_range<std::size_t> range(begin, end, std::max<std::size_t>(grain, 1));
    native::thread_pool().run([&] {
        tbb::this_task_arena::isolate([&] {
            tbb::parallel_for(
                range, [&](const tbb::blocked_range<std::size_t>& sub) { body(sub.begin(), sub.end()); },
                tbb::simple_partitioner());
        });
    });
}

/// Runs `a` and `b` in parallel inside the shared pool and waits for both,
/// with the same isolation as `parallel_for`. Both always run to their end;
/// if either throws, `a`'s exception wins over `b`'s and reaches the caller.
template <class A, class B>
void fork_join(A&& a, B&& b) {
    std::exception_ptr a_error;
    std::exception_ptr b_error;
    native::thread_pool().run([&] {
        tbb::this_task_arena::isolate([&] {
            tbb::parallel_invoke(
                [&] {
                    try {
                        a();
                    } catch (...) {
                        a_error = std::current_exception();
                    }
                },
                [&] {
                    try {
                        b();
                    } catch (...) {
                        b_error = std::current_exception();
                    }
                });
        });
    });
    if (a_error) std::rethrow_exception(a_error);
    if (b_error) std::rethrow_exception(b_error);
}

}  // namespace vorrik_utils::thread_pool

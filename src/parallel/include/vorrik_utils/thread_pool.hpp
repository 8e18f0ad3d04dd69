#pragma once

// The one process-wide worker pool. Every parallel loop of the simulator
// (batched kernels, island solving, ray-cast sensors) runs inside it, so the
// thread count and CPU pinning are decided once for the whole process.

#include <vorrik_utils/thread_pool/error.hpp>
#include <vorrik_utils/thread_pool/plan.hpp>
#include <vorrik_utils/thread_pool/share.hpp>

#include <vorrik_utils/check.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_invoke.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vorrik_utils::thread_pool {

namespace native {

class WorkerObserver;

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
    /// On a worker of this pool the job runs in place. Any other thread
    /// queues it into the pool and waits: a worker of another pool keeps
    /// taking its own pool's work meanwhile, every other thread blocks, so
    /// all `num_threads` workers (each on its own CPU when pinned) run the
    /// job and the caller competes with none of them. An exception thrown by
    /// the job reaches the caller.
    template <class F>
    std::invoke_result_t<F&> run(F&& job) {
        using Result = std::invoke_result_t<F&>;
        static_assert(!std::is_reference_v<Result>, "a job returns a value or nothing");
        if (is_worker()) return job();
        std::exception_ptr error;
        if constexpr (std::is_void_v<Result>) {
            hand_over([&]() noexcept {
                try {
                    job();
                } catch (...) {
                    error = std::current_exception();
                }
            });
            if (error) std::rethrow_exception(error);
        } else {
            std::optional<Result> result;
            hand_over([&]() noexcept {
                try {
                    result.emplace(job());
                } catch (...) {
                    error = std::current_exception();
                }
            });
            if (error) std::rethrow_exception(error);
            if (!result) vorrik_utils::panic("a job handed to the worker pool returned no result");
            return std::move(*result);
        }
    }

    /// Queues `job` to run on a worker of this pool and returns at once,
    /// for work nobody waits on (an application's asset loads). The job
    /// must catch its own exceptions: one leaving it would end the process.
    template <class F>
    void spawn(F&& job) {
        static_assert(std::is_nothrow_invocable_v<std::decay_t<F>&>, "a spawned job catches its own exceptions");
        arena_.enqueue(std::forward<F>(job));
    }

    /// True on a thread that is working in this pool as one of its workers.
    bool is_worker() const noexcept;

private:
    friend std::unique_ptr<ThreadPool> build_thread_pool(std::optional<CpuList> pin_list,
                                                         std::size_t num_threads);
    ThreadPool(std::optional<CpuList> pin_list, std::size_t num_threads);

    /// Queues `job`, which throws nothing, into the arena and waits until it
    /// has run. The group's context is isolated: a group bound to the
    /// caller's task would be cancelled with it and drop the job unrun. The
    /// runtime's own wait signals the end, so nothing on this frame is
    /// touched once the waiter may have returned.
    template <class Job>
    void hand_over(Job&& job) {
        tbb::task_group_context context(tbb::task_group_context::isolated);
        tbb::task_group group(context);
        if (!in_a_pool()) {
            arena_.enqueue(group.defer(std::forward<Job>(job)));
            if (group.wait() != tbb::task_group_status::complete) cancelled();
            return;
        }
        std::atomic<bool> started{false};
        arena_.enqueue(group.defer([&started, job = std::forward<Job>(job)]() noexcept {
            started.store(true, std::memory_order_release);
            job();
        }));
        const auto status = starts_soon(started) ? group.wait() : arena_.execute([&] { return group.wait(); });
        if (status != tbb::task_group_status::complete) cancelled();
    }

    /// Whether `started` is set within 100 ms. A job queued from
    /// a worker of another pool has been seen left unrun beside this pool's
    /// sleeping workers while every worker of the calling pool waited; the
    /// caller then enters this pool and runs it itself.
    static bool starts_soon(const std::atomic<bool>& started);

    [[noreturn]] static void cancelled();

    /// True on a thread working in any pool as one of its workers.
    static bool in_a_pool() noexcept;

    std::size_t num_threads_;
    std::optional<CpuList> pin_list_;
    tbb::task_arena arena_;
    // Declared after the arena: it stops observing before the arena goes.
    std::unique_ptr<WorkerObserver> observer_;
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

/// Like `parallel_for`, for loops whose items keep state in the caches of
/// the worker that last took them (the worlds of a batch): the range is cut
/// into one share per worker, the same shares on every call, and each worker
/// first takes the chunks of the share of its own slot (on its own CPU when
/// the pool is pinned) from the front, then helps with the chunks left in
/// the other shares, taking them from the back. Chunks hold at most `grain`
/// indices (0 counts as 1). The range holds at most 2^32 - 1 indices.
template <class Body>
void parallel_for_by_share(std::size_t begin, std::size_t end, std::size_t grain, Body&& body) {
    if (begin >= end) return;
    // Enough for every worker of the machines this runs on; a larger pool
    // shares them out round robin.
    constexpr std::size_t max_shares = 128;
    vorrik_utils::check::that(end - begin <= UINT32_MAX, "end - begin <= UINT32_MAX");
    const auto count = static_cast<std::uint32_t>(end - begin);
    const auto chunk = static_cast<std::uint32_t>(std::clamp<std::size_t>(grain, 1, UINT32_MAX));
    native::ThreadPool& pool = native::thread_pool();
    const std::size_t shares = std::min({pool.num_threads(), max_shares, std::size_t{(count - 1) / chunk + 1}});
    std::array<native::Share, max_shares> share;
    for (std::size_t s = 0; s < shares; ++s) {
        share[s].reset(static_cast<std::uint32_t>(count * s / shares), static_cast<std::uint32_t>(count * (s + 1) / shares));
    }
    const auto run_chunk = [&](native::Share::Chunk taken) {
        if (taken.first == taken.second) return false;
        body(begin + taken.first, begin + taken.second);
        return true;
    };
    const auto take_part = [&] {
        const auto slot = static_cast<std::size_t>(std::max(tbb::this_task_arena::current_thread_index(), 0));
        const std::size_t home = slot % shares;
        while (run_chunk(share[home].take_front(chunk))) {
        }
        for (std::size_t k = 1; k < shares; ++k) {
            native::Share& other = share[(home + k) % shares];
            while (run_chunk(other.take_back(chunk))) {
            }
        }
    };
    pool.run([&] {
        tbb::this_task_arena::isolate([&] {
            // One task per share: every worker that joins takes part until
            // no chunk is left; a task that finds nothing ends at once.
            tbb::parallel_for(
                tbb::blocked_range<std::size_t>(0, shares, 1), [&](const tbb::blocked_range<std::size_t>&) { take_part(); },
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

#include <vorrik_utils/thread_pool.hpp>

#include <oneapi/tbb/task_group.h>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace tp = vorrik_utils::thread_pool;
using tp::native::build_thread_pool;
using tp::native::BuildPoolError;
using tp::native::thread_pool;

TEST(SharedPool, LazyBuildFollowsTheDefaultPolicy) {
    const tp::native::PoolPlan plan =
        tp::native::default_plan(tp::native::available_cpus(), tp::native::available_parallelism());
    tp::native::ThreadPool& pool = thread_pool();
    EXPECT_EQ(&pool, &thread_pool());
    EXPECT_EQ(pool.num_threads(), plan.num_threads);
    EXPECT_EQ(pool.pin_list(), plan.pin_list);
}

// The single CPU the calling thread is bound to, or -1 when its mask holds several.
int bound_cpu() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (pthread_getaffinity_np(pthread_self(), sizeof(mask), &mask) != 0 || CPU_COUNT(&mask) != 1) return -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &mask)) return cpu;
    }
    return -1;
}

TEST(SharedPool, WorkersRunOnTheCpuOfTheirSlot) {
    const std::optional<tp::native::CpuList>& pins = thread_pool().pin_list();
    if (!pins) GTEST_SKIP() << "affinity unavailable";
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> misplaced{0};
    tp::parallel_for(0, 4000, 1, [&](std::size_t, std::size_t) {
        if (std::this_thread::get_id() == caller) return;
        const auto slot = static_cast<std::size_t>(tbb::this_task_arena::current_thread_index());
        if (bound_cpu() != static_cast<int>(tp::native::pinned_cpu(*pins, slot))) ++misplaced;
    });
    EXPECT_EQ(misplaced.load(), 0);
}

TEST(SharedPool, InitAfterFirstUseIsAlreadyInitialized) {
    tp::native::ThreadPool& pool = thread_pool();
    try {
        tp::init({2, std::nullopt});
        FAIL() << "no error";
    } catch (const tp::ThreadPoolInitError& error) {
        EXPECT_EQ(error.kind(), tp::ThreadPoolInitError::Kind::AlreadyInitialized);
    }
    EXPECT_EQ(&thread_pool(), &pool);
}

TEST(SharedPool, RunReturnsTheJobsResult) {
    EXPECT_EQ(thread_pool().run([] { return 42; }), 42);
}

TEST(SharedPool, JobFromAWorkerRunsInline) {
    std::atomic<int> mismatches{0};
    tp::parallel_for(0, 64, 1, [&](std::size_t, std::size_t) {
        const std::thread::id outer = std::this_thread::get_id();
        const std::thread::id inner = thread_pool().run([] { return std::this_thread::get_id(); });
        if (inner != outer) ++mismatches;
    });
    EXPECT_EQ(mismatches.load(), 0);
}

// Spins until `started` reaches `count` or a minute passed, so that a thread
// missing from the loop turns into a failure instead of a hang.
void wait_for_all(std::atomic<std::size_t>& started, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (started.load() < count && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

// Every chunk waits until all the pool's threads run one: only a caller that
// stays out lets all of them be workers, each on its own CPU when pinned.
TEST(SharedPool, AnOutsideCallerWaitsWhileEveryWorkerRuns) {
    tp::native::ThreadPool& pool = thread_pool();
    const std::size_t count = pool.num_threads();
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<std::size_t> started{0};
    std::vector<std::thread::id> threads(count);
    std::vector<int> cpus(count);
    tp::parallel_for(0, count, 1, [&](std::size_t first, std::size_t) {
        threads[first] = std::this_thread::get_id();
        cpus[first] = bound_cpu();
        ++started;
        wait_for_all(started, count);
    });
    EXPECT_EQ(started.load(), count);
    EXPECT_EQ(std::count(threads.begin(), threads.end(), caller), 0);
    std::sort(threads.begin(), threads.end());
    EXPECT_EQ(std::unique(threads.begin(), threads.end()), threads.end());
    if (pool.pin_list()) {
        std::vector<int> pinned(pool.pin_list()->begin(), pool.pin_list()->end());
        std::sort(cpus.begin(), cpus.end());
        std::sort(pinned.begin(), pinned.end());
        EXPECT_EQ(cpus, pinned);
    }
}

// The other pool has one worker, which is the one waiting for the shared
// pool's job: that job can end only if its waiting caller runs the task it
// left in its own pool.
TEST(SharedPool, AWorkerOfAnotherPoolKeepsServingItWhileItWaits) {
    const auto other = build_thread_pool(std::nullopt, 1);
    std::atomic<bool> served{false};
    bool seen = false;
    other->run([&] {
        tbb::task_group own_work;
        own_work.run([&] { served = true; });
        thread_pool().run([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!served.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            seen = served.load();
        });
        own_work.wait();
    });
    EXPECT_TRUE(seen);
}

// The caller's own task group is cancelled by a failing sibling while the
// caller waits for the pool: the job must still run, and its result arrive.
TEST(SharedPool, AJobRunsThoughTheCallersGroupIsCancelled) {
    thread_pool();
    std::atomic<bool> waiting{false};
    bool ran = false;
    int result = 0;
    tbb::task_group outer;
    outer.run([&] {
        waiting = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!tbb::is_current_task_group_canceling() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        thread_pool().run([&] { ran = true; });
        result = thread_pool().run([] { return 7; });
    });
    outer.run([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!waiting.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        throw std::runtime_error("sibling failed");
    });
    EXPECT_THROW(outer.wait(), std::runtime_error);
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 7);
}

TEST(SharedPool, RunPropagatesExceptions) {
    EXPECT_THROW(thread_pool().run([]() -> int { throw std::invalid_argument("bad"); }), std::invalid_argument);
}

TEST(SharedPool, SpawnReturnsAtOnceAndTheJobRunsOnAWorker) {
    tp::native::ThreadPool& pool = thread_pool();
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool done = false;
    bool on_worker = false;
    pool.spawn([&]() noexcept {
        std::unique_lock lock(mutex);
        // Waits for the caller, which could not release it had spawn waited.
        changed.wait(lock, [&] { return released; });
        on_worker = pool.is_worker();
        done = true;
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    released = true;
    changed.notify_all();
    changed.wait(lock, [&] { return done; });
    EXPECT_TRUE(on_worker);
}

TEST(ParallelFor, CoversEveryIndexExactlyOnce) {
    for (const std::size_t grain : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{5000}}) {
        std::vector<std::atomic<int>> hits(1000);
        std::atomic<bool> oversized{false};
        tp::parallel_for(3, 1000, grain, [&](std::size_t first, std::size_t last) {
            if (last - first > std::max<std::size_t>(grain, 1)) oversized = true;
            for (std::size_t i = first; i < last; ++i) ++hits[i];
        });
        for (std::size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(hits[i].load(), i < 3 ? 0 : 1) << i;
        EXPECT_FALSE(oversized.load());
    }
}

TEST(ParallelFor, EmptyRangeCallsNothing) {
    int calls = 0;
    tp::parallel_for(5, 5, 1, [&](std::size_t, std::size_t) { ++calls; });
    tp::parallel_for(6, 5, 1, [&](std::size_t, std::size_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(ParallelFor, ExceptionInBodyReachesTheCaller) {
    const auto body = [](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            if (i == 777) throw std::runtime_error("index 777");
        }
    };
    try {
        tp::parallel_for(0, 1000, 4, body);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "index 777");
    }
}

TEST(ParallelFor, NestedLoopsComplete) {
    std::atomic<int> total{0};
    tp::parallel_for(0, 16, 1, [&](std::size_t, std::size_t) {
        tp::parallel_for(0, 100, 3, [&](std::size_t first, std::size_t last) {
            total += static_cast<int>(last - first);
        });
    });
    EXPECT_EQ(total.load(), 1600);
}

TEST(ParallelForByShare, CoversEveryIndexExactlyOnceInChunksOfTheGrain) {
    struct Case {
        std::size_t begin, end, grain;
    };
    const std::size_t threads = thread_pool().num_threads();
    for (const Case c : {Case{0, 1, 1}, Case{3, 1000, 0}, Case{3, 1000, 7}, Case{0, 1000, 5000}, Case{10, 10 + threads - 1, 2},
                         Case{5, 5 + 3 * threads + 1, 1}}) {
        std::vector<std::atomic<int>> hits(c.end);
        std::atomic<bool> oversized{false};
        tp::parallel_for_by_share(c.begin, c.end, c.grain, [&](std::size_t first, std::size_t last) {
            if (first >= last || last - first > std::max<std::size_t>(c.grain, 1)) oversized = true;
            for (std::size_t i = first; i < last; ++i) ++hits[i];
        });
        for (std::size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(hits[i].load(), i < c.begin ? 0 : 1) << c.end << " " << i;
        EXPECT_FALSE(oversized.load()) << c.end;
    }
}

// While every worker holds its first chunk, none has finished its own share,
// so each took the front of its share: that of its slot.
// The loop cuts at most 128 shares, so only that many workers take part.
TEST(ParallelForByShare, EachWorkerStartsAtTheFrontOfItsOwnShare) {
    const std::size_t threads = thread_pool().num_threads();
    const std::size_t shares = std::min<std::size_t>(threads, 128);
    const std::size_t count = 4 * threads + 3;
    std::vector<std::size_t> first_index(threads, count);
    std::atomic<std::size_t> started{0};
    tp::parallel_for_by_share(0, count, 1, [&](std::size_t first, std::size_t) {
        const auto slot = static_cast<std::size_t>(tbb::this_task_arena::current_thread_index());
        if (first_index[slot] != count) return;
        first_index[slot] = first;
        ++started;
        wait_for_all(started, shares);
    });
    EXPECT_EQ(started.load(), shares);
    for (std::size_t slot = 0; slot < threads; ++slot) {
        if (first_index[slot] != count) {
            EXPECT_EQ(first_index[slot], count * (slot % shares) / shares) << slot;
        }
    }
}

// The first index blocks its worker until every other index is done: only
// the other workers taking the rest of its share lets the loop end in time.
TEST(ParallelForByShare, OthersFinishTheShareOfAStalledWorker) {
    if (thread_pool().num_threads() < 2) GTEST_SKIP() << "one worker";
    const std::size_t count = 8 * thread_pool().num_threads();
    std::atomic<std::size_t> done{0};
    bool rest_done_meanwhile = false;
    tp::parallel_for_by_share(0, count, 1, [&](std::size_t first, std::size_t) {
        if (first == 0) {
            wait_for_all(done, count - 1);
            rest_done_meanwhile = done.load() == count - 1;
        }
        ++done;
    });
    EXPECT_TRUE(rest_done_meanwhile);
}

TEST(ParallelForByShare, ExceptionInBodyReachesTheCaller) {
    try {
        tp::parallel_for_by_share(0, 1000, 3, [](std::size_t first, std::size_t last) {
            if (first <= 500 && 500 < last) throw std::runtime_error("index 500");
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "index 500");
    }
}

TEST(ForkJoin, RunsBothSides) {
    int a = 0;
    int b = 0;
    tp::fork_join([&] { a = 1; }, [&] { b = 2; });
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST(ForkJoin, FirstSidesFailureWinsAndBothRun) {
    std::atomic<bool> b_ran{false};
    try {
        tp::fork_join([] { throw std::runtime_error("a"); },
                      [&] {
                          b_ran = true;
                          throw std::logic_error("b");
                      });
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "a");
    }
    EXPECT_TRUE(b_ran.load());

    try {
        tp::fork_join([] {}, [] { throw std::logic_error("b"); });
        FAIL() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "b");
    }
}

// Recursive halving, as the batched layer splits worlds.
int sum_halves(int first, int last) {
    if (last - first == 1) return first;
    const int middle = first + (last - first) / 2;
    int left = 0;
    int right = 0;
    tp::fork_join([&] { left = sum_halves(first, middle); }, [&] { right = sum_halves(middle, last); });
    return left + right;
}

TEST(ForkJoin, RecursiveHalving) { EXPECT_EQ(sum_halves(0, 1000), 999 * 1000 / 2); }

TEST(BuildThreadPool, RejectsBadCounts) {
    EXPECT_THROW(build_thread_pool(std::nullopt, 0), BuildPoolError);
    EXPECT_THROW(build_thread_pool(tp::native::CpuList{}, 2), BuildPoolError);
    try {
        build_thread_pool(std::nullopt, std::size_t{1} << 40);
        FAIL() << "no error";
    } catch (const BuildPoolError& error) {
        EXPECT_STREQ(error.what(), "thread count 1099511627776 exceeds the maximum of 2147483646");
    }
}

// Every one of the pool's threads must be running at once for the loop to
// finish: each chunk waits until all chunks have started. The deadline only
// turns a missing thread into a failure instead of a hang.
TEST(BuildThreadPool, ProvidesTheRequestedThreadCountBeyondTheCpus) {
    const std::size_t count = tp::native::available_parallelism() + 3;
    const auto pool = build_thread_pool(std::nullopt, count);
    std::atomic<std::size_t> started{0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pool->run([&] {
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, count, 1),
            [&](const tbb::blocked_range<std::size_t>&) {
                ++started;
                while (started.load() < count && std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::yield();
                }
            },
            tbb::simple_partitioner());
    });
    EXPECT_EQ(started.load(), count);
}

// Every worker of a pool larger than the CPUs waits for a job of a second
// pool at once: the runtime must supply the second pool its own workers.
// A run that never ends aborts the test instead of hanging it.
TEST(BuildThreadPool, EveryLivePoolGetsWorkersWhileAnotherWaitsOnIt) {
    const std::size_t count = tp::native::available_parallelism() + 1;
    const auto waiting = build_thread_pool(std::nullopt, count);
    const auto serving = build_thread_pool(std::nullopt, 2);
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(120), [&] { return done; })) {
            std::fprintf(stderr, "the second pool's jobs never ran\n");
            std::abort();
        }
    });
    std::atomic<std::size_t> started{0};
    std::atomic<std::size_t> served{0};
    waiting->run([&] {
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, count, 1),
            [&](const tbb::blocked_range<std::size_t>&) {
                ++started;
                wait_for_all(started, count);
                serving->run([&] { ++served; });
            },
            tbb::simple_partitioner());
    });
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    EXPECT_EQ(started.load(), count);
    EXPECT_EQ(served.load(), count);
}

TEST(BuildThreadPool, PrivatePoolRunsWork) {
    const auto pool = build_thread_pool(std::nullopt, 3);
    EXPECT_EQ(pool->num_threads(), 3u);
    EXPECT_FALSE(pool->pin_list());
    EXPECT_EQ(pool->run([] { return 7; }), 7);
}

}  // namespace

// The shared pool is built once per process, so the whole sequence of `init`
// calls lives in one test of its own executable.

#include <vorrik_utils/thread_pool.hpp>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

namespace tp = vorrik_utils::thread_pool;
using Kind = tp::ThreadPoolInitError::Kind;

tp::ThreadPoolInitError init_error(tp::ThreadPoolOptions options) {
    try {
        tp::init(std::move(options));
    } catch (const tp::ThreadPoolInitError& error) {
        return error;
    }
    ADD_FAILURE() << "init succeeded";
    return tp::ThreadPoolInitError::unsupported_platform();
}

// The single CPU a thread is bound to, or -1 when its mask holds several.
int bound_cpu() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (pthread_getaffinity_np(pthread_self(), sizeof(mask), &mask) != 0 || CPU_COUNT(&mask) != 1) return -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &mask)) return cpu;
    }
    return -1;
}

TEST(InitSequence, FailedInitsLeaveThePoolUnbuiltThenOneInitWins) {
    const std::optional<tp::native::CpuList> cpus = tp::native::available_cpus();
    ASSERT_TRUE(cpus && !cpus->empty());
    const std::uint64_t cpu = cpus->front();

    EXPECT_EQ(init_error({std::nullopt, tp::native::CpuList{}}).kind(), Kind::EmptyCoreIds);

    const tp::ThreadPoolInitError unknown = init_error({std::nullopt, tp::native::CpuList{cpu, 9999}});
    EXPECT_EQ(unknown.kind(), Kind::UnknownCoreId);
    EXPECT_STREQ(unknown.what(), "CPU core id 9999 is not available");

    // Racing inits: exactly one publishes its pool, the others drop theirs.
    std::atomic<int> successes{0};
    std::atomic<int> already{0};
    std::vector<std::thread> racers;
    for (int i = 0; i < 4; ++i) {
        racers.emplace_back([&] {
            try {
                tp::init({3, tp::native::CpuList{cpu}});
                ++successes;
            } catch (const tp::ThreadPoolInitError& error) {
                if (error.kind() == Kind::AlreadyInitialized) ++already;
            }
        });
    }
    for (std::thread& racer : racers) racer.join();
    EXPECT_EQ(successes.load(), 1);
    EXPECT_EQ(already.load(), 3);

    tp::native::ThreadPool& pool = tp::native::thread_pool();
    EXPECT_EQ(pool.num_threads(), 3u);
    EXPECT_EQ(pool.pin_list(), tp::native::CpuList{cpu});

    // Every worker that runs part of the loop is bound to the one CPU; the
    // caller's own thread, which may help, keeps its mask.
    const std::thread::id caller = std::this_thread::get_id();
    const int caller_cpu = bound_cpu();
    std::atomic<int> unpinned_workers{0};
    tp::parallel_for(0, 2000, 1, [&](std::size_t, std::size_t) {
        if (std::this_thread::get_id() == caller) return;
        if (bound_cpu() != static_cast<int>(cpu)) ++unpinned_workers;
    });
    EXPECT_EQ(unpinned_workers.load(), 0);
    EXPECT_EQ(bound_cpu(), caller_cpu);

    EXPECT_EQ(init_error({}).kind(), Kind::AlreadyInitialized);
    EXPECT_EQ(&tp::native::thread_pool(), &pool);
    EXPECT_EQ(pool.num_threads(), 3u);
}

}  // namespace

/*
 * Checks on real worker threads what pinning does to their CPU masks. One test asks for a CPU that
 * is not in the allowed mask and looks for both an untouched mask and a logged warning. The other
 * drops a pinned pool while its worker is still busy, then measures the same worker's mask from a
 * second, unpinned pool. Both skip themselves on machines whose CPU set would make the result
 * meaningless.
 */
#include <vorrik_utils/thread_pool.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_log/runtime.hpp>
#include <vorrik_log/sink/sink.hpp>

#include <oneapi/tbb/global_control.h>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace {

namespace tp = vorrik_utils::thread_pool;

// Keeps a copy of each record it is given. Workers may log while the test reads, so both methods
// take the mutex, and `records()` returns a copy that can be searched without holding it.
class CapturingSink final : public vorrik_log::sink::LogSink {
public:
    void on_record(const vorrik_log::sink::LogRecord& record) override {
        const std::lock_guard lock(mutex_);
        records_.push_back(record);
    }
    std::vector<vorrik_log::sink::LogRecord> records() const {
        const std::lock_guard lock(mutex_);
        return records_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<vorrik_log::sink::LogRecord> records_;
};

TEST(Pinning, FailureWarnsAndTheWorkerRunsUnpinned) {
    const vorrik_log::runtime::InitOutcome outcome = vorrik_log::runtime::initialize(vorrik_log::Level::info);
    const auto* installed = std::get_if<vorrik_log::runtime::Installed>(&outcome);
    // The sink can only be registered through the controller, which this outcome carries, so any
    // other outcome ends the test here.
    ASSERT_NE(installed, nullptr);
    const auto sink = std::make_shared<CapturingSink>();
    const vorrik_log::sink::SinkGuard guard = installed->controller->register_sink(sink);

    const std::optional<tp::native::CpuList> cpus = tp::native::available_cpus();
    ASSERT_TRUE(cpus);
    // 1023 is the highest id a 1024-bit `cpu_set_t` can hold, so the request gets past the
    // observer's range check and fails in the system call itself.
    if (std::find(cpus->begin(), cpus->end(), 1023) != cpus->end()) GTEST_SKIP() << "CPU 1023 is available";
    const std::size_t allowed = cpus->size();

    // Built directly, since `init_plan` would reject the id before a worker could try it.
    const auto pool = tp::native::build_thread_pool(tp::native::CpuList{1023}, 2);
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<std::size_t> worker_mask_sizes;
    pool->run([&] {
        tbb::parallel_for(0, 64, [&](int) {
            // Without the pause the 64 items could be used up before a worker joins, leaving no
            // samples.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The caller may help with the loop but is not pinned, so its mask says nothing about
            // the workers.
            if (std::this_thread::get_id() == caller) return;
            cpu_set_t mask;
            CPU_ZERO(&mask);
            pthread_getaffinity_np(pthread_self(), sizeof(mask), &mask);
            const std::lock_guard lock(mutex);
            worker_mask_sizes.push_back(static_cast<std::size_t>(CPU_COUNT(&mask)));
        });
    });
    ASSERT_FALSE(worker_mask_sizes.empty()) << "no worker joined";
    for (const std::size_t size : worker_mask_sizes) EXPECT_EQ(size, allowed);

    const std::vector<vorrik_log::sink::LogRecord> records = sink->records();
    const auto warning = std::find_if(records.begin(), records.end(), [](const auto& record) {
        return record.target == "vorrik_utils::thread_pool::native";
    });
    ASSERT_NE(warning, records.end());
    EXPECT_EQ(warning->level, vorrik_log::Level::warn);
    // `rfind` from position 0 can match only at the start, so this is a prefix check. The worker
    // index and the system's reason are left open.
    EXPECT_EQ(warning->message.rfind("binding worker ", 0), 0u) << warning->message;
    EXPECT_NE(warning->message.find(" to CPU core 1023 failed: "), std::string::npos) << warning->message;
}

// The number of CPUs in the calling thread's mask.
std::size_t mask_size() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    pthread_getaffinity_np(pthread_self(), sizeof(mask), &mask);
    return static_cast<std::size_t>(CPU_COUNT(&mask));
}

// With the runtime held to one worker thread, that worker is still busy in a
// pinned pool when the pool is dropped, so it leaves with no exit call; the
// next pool it serves must still find it with every allowed CPU.
TEST(Pinning, AWorkerLeftInADroppedPoolGetsItsMaskBack) {
    const std::optional<tp::native::CpuList> cpus = tp::native::available_cpus();
    ASSERT_TRUE(cpus);
    const std::size_t allowed = cpus->size();
    if (allowed < 2) GTEST_SKIP() << "one CPU";
    // The limit counts the calling thread, so 2 leaves one worker, which both pools must share. A
    // pool of one thread needs a limit of exactly 2, so building them does not ask for more.
    const tbb::global_control one_worker(tbb::global_control::max_allowed_parallelism, 2);

    std::atomic<bool> released{false};
    std::atomic<bool> lingered{false};
    std::size_t pinned_size = 0;
    auto pinned = tp::native::build_thread_pool(tp::native::CpuList{cpus->front()}, 1);
    pinned->run([&] {
        pinned_size = mask_size();
        // `enqueue` does not wait for its task, so `run` can return while this one still holds the
        // worker. The deadline keeps a failed test from spinning forever.
        tbb::this_task_arena::enqueue([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!released.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            lingered = true;
        });
    });
    // The destructor waits for about a second and then gives up, because the task is still
    // spinning. Setting `released` before this would let the worker leave normally and get its
    // mask back through the exit call, which is not the case under test.
    pinned.reset();
    released = true;
    // The task uses locals of this test by reference, so the test waits for its last write before
    // going on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!lingered.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(lingered.load());
    // Shows that the worker really was pinned; otherwise the last check could pass with nothing to
    // restore.
    EXPECT_EQ(pinned_size, 1u);

    const auto unpinned = tp::native::build_thread_pool(std::nullopt, 1);
    EXPECT_EQ(unpinned->run([] { return mask_size(); }), allowed);
}

}  // namespace

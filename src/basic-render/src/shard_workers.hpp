#pragma once

// Threads that live as long as the batch renderer, one per extra shard, so
// a frame starts no thread and allocates nothing to spread its shards.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace basic_render::detail {

class ShardWorkers {
public:
    /// `count` threads; job i of a run goes to thread i.
    explicit ShardWorkers(std::size_t count);
    ~ShardWorkers();
    ShardWorkers(const ShardWorkers&) = delete;
    ShardWorkers& operator=(const ShardWorkers&) = delete;

    /// Runs `job(i)` for every thread i and the calling thread's `job(count)`,
    /// waits for all, then rethrows the first exception any of them threw.
    template <class F>
    void run(F& job) {
        run_erased(&job, [](void* f, std::size_t i) { (*static_cast<F*>(f))(i); });
    }

private:
    using Call = void (*)(void*, std::size_t);
    void run_erased(void* job, Call call);
    void work(std::size_t index);

    std::mutex mutex_;
    std::condition_variable start_, done_;
    std::uint64_t generation_ = 0;
    std::size_t pending_ = 0;
    bool stop_ = false;
    void* job_ = nullptr;
    Call call_ = nullptr;
    std::exception_ptr error_;
    std::vector<std::thread> threads_;
};

}  // namespace basic_render::detail

/*
 * Spreads one job at a time over a fixed set of threads and the caller. `run_erased` publishes the
 * job under the mutex and raises the generation; each thread in `work` sees the new number, calls
 * the job with its index and lowers `pending_`, on which the caller waits. There is one job slot,
 * so runs must not overlap.
 */
#include "shard_workers.hpp"

namespace basic_render::detail {

ShardWorkers::ShardWorkers(std::size_t count) {
    threads_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this, i] { work(i); });
}

ShardWorkers::~ShardWorkers() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    start_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void ShardWorkers::run_erased(void* job, Call call) {
    {
        const std::lock_guard lock(mutex_);
        job_ = job;
        call_ = call;
        error_ = nullptr;
        pending_ = threads_.size();
        ++generation_;
    }
    start_.notify_all();
    std::exception_ptr own;
    try {
        call(job, threads_.size());
    } catch (...) {
        // Held back until the threads are done: they still use `job`, which may live in the
        // caller's stack frame.
        own = std::current_exception();
    }
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    if (error_) std::rethrow_exception(error_);
    if (own) std::rethrow_exception(own);
}

void ShardWorkers::work(std::size_t index) {
    std::uint64_t seen = 0;
    for (;;) {
        void* job = nullptr;
        Call call = nullptr;
        {
            std::unique_lock lock(mutex_);
            // Comparing generations ignores spurious wakeups and still catches a run announced
            // before this thread began waiting.
            start_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            job = job_;
            call = call_;
        }
        std::exception_ptr error;
        try {
            call(job, index);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            if (error && !error_) error_ = error;
            --pending_;
        }
        done_.notify_one();
    }
}

}  // namespace basic_render::detail

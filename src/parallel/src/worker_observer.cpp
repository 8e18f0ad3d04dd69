#include "worker_observer.hpp"

#include <vorrik_log/log.hpp>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

namespace vorrik_utils::thread_pool::native {

namespace {

// A worker thread is in at most one arena as a worker at a time, so one
// record per thread is enough.
struct WorkerRecord {
    std::uint64_t pool_id = 0;
    bool pinned = false;
    bool warned = false;
    cpu_set_t previous;
};

thread_local WorkerRecord worker_record;

std::atomic<std::uint64_t> last_id{0};

void unpin(WorkerRecord& record) noexcept {
    if (!record.pinned) return;
    record.pinned = false;
    pthread_setaffinity_np(pthread_self(), sizeof(record.previous), &record.previous);
}

}  // namespace

std::uint64_t worker_pool_id() noexcept { return worker_record.pool_id; }

WorkerObserver::WorkerObserver(tbb::task_arena& arena, std::optional<CpuList> pin_list)
    : tbb::task_scheduler_observer(arena), id_(last_id.fetch_add(1, std::memory_order_relaxed) + 1),
      pin_list_(std::move(pin_list)) {
    observe(true);
}

WorkerObserver::~WorkerObserver() { observe(false); }

void WorkerObserver::on_scheduler_entry(bool is_worker) {
    if (!is_worker) return;
    workers_inside_.fetch_add(1, std::memory_order_acq_rel);
    WorkerRecord& record = worker_record;
    // Still pinned only when a pool was dropped while this worker was in it,
    // so no exit came: give back the mask saved then before anything else.
    unpin(record);
    record.pool_id = id_;
    if (!pin_list_) return;
    const int index = tbb::this_task_arena::current_thread_index();
    const std::uint64_t cpu = pinned_cpu(*pin_list_, static_cast<std::size_t>(index));

    const pthread_t self = pthread_self();
    CPU_ZERO(&record.previous);
    const bool have_previous = pthread_getaffinity_np(self, sizeof(record.previous), &record.previous) == 0;

    int status = EINVAL;
    if (cpu < CPU_SETSIZE) {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        CPU_SET(static_cast<int>(cpu), &mask);
        status = pthread_setaffinity_np(self, sizeof(mask), &mask);
    }
    if (status == 0) {
        record.pinned = have_previous;
        return;
    }
    // Reported once per thread: workers enter the arena again every time
    // they come back from idling.
    if (!record.warned) {
        record.warned = true;
        vorrik_log::warn("vorrik_utils::thread_pool::native", "binding worker {} to CPU core {} failed: {}", index,
                         cpu, std::error_code(status, std::system_category()).message());
    }
}

void WorkerObserver::on_scheduler_exit(bool is_worker) {
    if (!is_worker) return;
    WorkerRecord& record = worker_record;
    record.pool_id = 0;
    unpin(record);
    workers_inside_.fetch_sub(1, std::memory_order_acq_rel);
}

void WorkerObserver::wait_until_workers_left(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (workers_inside_.load(std::memory_order_acquire) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

}  // namespace vorrik_utils::thread_pool::native

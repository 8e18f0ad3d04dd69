#include "worker_observer.hpp"

#include <vorrik_log/log.hpp>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <system_error>
#include <utility>

namespace vorrik_utils::thread_pool::native {

namespace {

// A worker thread is in at most one arena as a worker at a time, so one
// record per thread is enough.
struct WorkerRecord {
    std::uint64_t pool_id = 0;
    bool pinned = false;
    bool warned = false;
    // While `pinned`: the pool that pinned the thread and the CPU it chose.
    std::uint64_t pinned_by = 0;
    std::uint64_t pinned_cpu = 0;
    cpu_set_t previous;
};

thread_local WorkerRecord worker_record;

std::atomic<std::uint64_t> last_id{0};

void unpin(WorkerRecord& record) noexcept {
    if (!record.pinned) return;
    record.pinned = false;
    pthread_setaffinity_np(pthread_self(), sizeof(record.previous), &record.previous);
}

// Restricts the calling worker, of pool `pool_id` in slot `index`, to `cpu`;
// a failure is warned about once and leaves it unpinned.
void pin(WorkerRecord& record, std::uint64_t pool_id, int index, std::uint64_t cpu) {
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
        record.pinned_by = pool_id;
        record.pinned_cpu = cpu;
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
    WorkerRecord& record = worker_record;
    record.pool_id = id_;
    const int index = tbb::this_task_arena::current_thread_index();
    const std::optional<std::uint64_t> cpu =
        pin_list_ ? std::optional(pinned_cpu(*pin_list_, static_cast<std::size_t>(index))) : std::nullopt;
    // Back from idling in the slot it left: already on its CPU, and the
    // wake-up of every call spares two system calls and a migration.
    if (cpu && record.pinned && record.pinned_by == id_ && record.pinned_cpu == *cpu) return;
    // A pin left by another pool, or by this one for another slot, goes
    // first: the mask saved then is the one to give back later.
    unpin(record);
    if (cpu) pin(record, id_, index, *cpu);
}

void WorkerObserver::on_scheduler_exit(bool is_worker) {
    // The pin stays: a worker leaves whenever it runs out of work, and most
    // often comes back to the same slot at the next call.
    if (is_worker) worker_record.pool_id = 0;
}

}  // namespace vorrik_utils::thread_pool::native

#include "pinning.hpp"

#include <vorrik_log/log.hpp>

#include <pthread.h>
#include <sched.h>

#include <system_error>
#include <utility>

namespace vorrik_utils::thread_pool::native {

namespace {

// A worker thread is in at most one arena as a worker at a time, so one
// saved mask per thread is enough.
struct SavedAffinity {
    bool pinned = false;
    bool warned = false;
    cpu_set_t previous;
};

thread_local SavedAffinity saved_affinity;

}  // namespace

PinningObserver::PinningObserver(tbb::task_arena& arena, CpuList pin_list)
    : tbb::task_scheduler_observer(arena), pin_list_(std::move(pin_list)) {
    observe(true);
}

PinningObserver::~PinningObserver() { observe(false); }

void PinningObserver::on_scheduler_entry(bool is_worker) {
    if (!is_worker) return;
    const int index = tbb::this_task_arena::current_thread_index();
    const std::uint64_t cpu = pinned_cpu(pin_list_, static_cast<std::size_t>(index));

    SavedAffinity& saved = saved_affinity;
    const pthread_t self = pthread_self();
    CPU_ZERO(&saved.previous);
    const bool have_previous = pthread_getaffinity_np(self, sizeof(saved.previous), &saved.previous) == 0;

    int status = EINVAL;
    if (cpu < CPU_SETSIZE) {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        CPU_SET(static_cast<int>(cpu), &mask);
        status = pthread_setaffinity_np(self, sizeof(mask), &mask);
    }
    if (status == 0) {
        saved.pinned = have_previous;
        return;
    }
    // Reported once per thread: workers enter the arena again every time
    // they come back from idling.
    if (!saved.warned) {
        saved.warned = true;
        vorrik_log::warn("vorrik_utils::thread_pool::native", "binding worker {} to CPU core {} failed: {}", index,
                         cpu, std::error_code(status, std::system_category()).message());
    }
}

void PinningObserver::on_scheduler_exit(bool is_worker) {
    SavedAffinity& saved = saved_affinity;
    if (!is_worker || !saved.pinned) return;
    saved.pinned = false;
    pthread_setaffinity_np(pthread_self(), sizeof(saved.previous), &saved.previous);
}

}  // namespace vorrik_utils::thread_pool::native

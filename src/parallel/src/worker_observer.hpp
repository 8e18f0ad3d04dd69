#pragma once

#include <vorrik_utils/thread_pool/plan.hpp>

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_scheduler_observer.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vorrik_utils::thread_pool::native {

/// Watches the workers that join and leave one arena: marks each as that
/// arena's worker while it is in, and with a pin list pins it to its CPU of
/// the list (by its slot index in the arena), giving it back its previous
/// affinity when it leaves (or, when the pool was dropped with the worker
/// still in it, when it next enters any pool): the runtime's worker threads
/// are shared with other arenas, which must not inherit a single-CPU mask.
class WorkerObserver final : public tbb::task_scheduler_observer {
public:
    WorkerObserver(tbb::task_arena& arena, std::optional<CpuList> pin_list);
    ~WorkerObserver() override;

    void on_scheduler_entry(bool is_worker) override;
    void on_scheduler_exit(bool is_worker) override;

    /// Unique in the process and never reused, unlike the arena's address.
    std::uint64_t id() const noexcept { return id_; }

    /// Waits until no worker is in the arena, for at most `limit`: idle
    /// workers leave within moments, one still running a job of a dropped pool
    /// may stay longer. A worker inside holds the runtime's record of the
    /// observer, which is lost when the process ends before the worker left.
    void wait_until_workers_left(std::chrono::milliseconds limit) const;

private:
    std::uint64_t id_;
    std::optional<CpuList> pin_list_;
    std::atomic<std::size_t> workers_inside_{0};
};

/// The `id` of the observer of the arena the calling thread is a worker of
/// right now; 0 when none.
std::uint64_t worker_pool_id() noexcept;

}  // namespace vorrik_utils::thread_pool::native

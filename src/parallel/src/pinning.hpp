#pragma once

#include <vorrik_utils/thread_pool/plan.hpp>

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_scheduler_observer.h>

namespace vorrik_utils::thread_pool::native {

/// Pins every worker that joins the arena to its CPU of the pin list (by its
/// slot index in the arena) and gives it back its previous affinity when it
/// leaves: the runtime's worker threads are shared with other arenas, which
/// must not inherit a single-CPU mask. Threads that enter the arena to wait
/// for a job of their own are left alone.
class PinningObserver final : public tbb::task_scheduler_observer {
public:
    PinningObserver(tbb::task_arena& arena, CpuList pin_list);
    ~PinningObserver() override;

    void on_scheduler_entry(bool is_worker) override;
    void on_scheduler_exit(bool is_worker) override;

private:
    CpuList pin_list_;
};

}  // namespace vorrik_utils::thread_pool::native

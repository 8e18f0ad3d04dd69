#pragma once

// Long calls run on a thread of their own while the caller polls for a
// request to stop (a Python caller's Ctrl+C): the work sees the request at
// its next clean stopping point. The thread's stack has a known size, so the
// readers' nesting limits hold whatever stack the caller has (a Python
// thread may have 1 MiB).

#include <atomic>
#include <cstddef>
#include <functional>

namespace rararerud::interruptible {

/// Enough for every reader at its nesting limits; untouched pages cost no memory.
inline constexpr std::size_t kWorkStackBytes = std::size_t{512} << 20;

/// Runs `work(stop)` on a new thread with a `kWorkStackBytes` stack and
/// waits, calling `poll` on the calling thread about every 20 ms. An
/// exception from `poll` sets `stop`, waits for `work` to return and is
/// rethrown; otherwise `work`'s own exception is rethrown.
void run(const std::function<void(const std::atomic<bool>& stop)>& work, const std::function<void()>& poll);

/// `run` for a load: `vorrik_utils::check_interrupt` throws
/// `Interrupted` on the work thread once `stop` is set, at the next
/// included file or mesh, or within the long loop it is in; its progress
/// logs count their quiet time from the load's start.
void run_load(const std::function<void()>& load, const std::function<void()>& poll);

}  // namespace rararerud::interruptible

#pragma once

// CPU time of the calling thread or of the whole process, to tell the work a
// step does apart from the time its thread waited for a CPU.

#include <cstdint>
#include <ctime>

namespace bench {

/// CPU nanoseconds `clock` has counted so far.
inline std::int64_t cpu_ns(clockid_t clock) noexcept {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

/// CPU nanoseconds the calling thread has run so far.
inline std::int64_t thread_cpu_ns() noexcept { return cpu_ns(CLOCK_THREAD_CPUTIME_ID); }

/// CPU nanoseconds every thread of the process has run so far.
inline std::int64_t process_cpu_ns() noexcept { return cpu_ns(CLOCK_PROCESS_CPUTIME_ID); }

}  // namespace bench

#include "render_platform/gpu/process_settings.hpp"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace render_platform::gpu {
namespace {

bool user_tuned_malloc() {
    if (std::getenv("MALLOC_MMAP_THRESHOLD_") != nullptr || std::getenv("MALLOC_TRIM_THRESHOLD_") != nullptr) return true;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables != nullptr && (std::strstr(tunables, "glibc.malloc.mmap_threshold") != nullptr ||
                                   std::strstr(tunables, "glibc.malloc.trim_threshold") != nullptr);
}

bool user_capped_arenas() {
    if (std::getenv("MALLOC_ARENA_MAX") != nullptr) return true;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables != nullptr && std::strstr(tunables, "glibc.malloc.arena_max") != nullptr;
}

bool address_space_capped() {
    rlimit limit{};
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

struct FirstSight {
    bool user_threads;
    bool user_malloc;
    bool user_arenas;
    bool malloc_applied = false;
    bool arenas_applied = false;
};

}  // namespace

std::uint32_t lavapipe_threads_per_device(std::uint32_t hardware_threads, std::uint32_t contexts) {
    return std::max<std::uint32_t>(1, std::max<std::uint32_t>(hardware_threads, 1) / std::max<std::uint32_t>(contexts, 1));
}

ProcessSettings apply_process_settings(std::uint32_t expected_contexts) {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    // What the user set is judged once, before any value of ours is in the environment.
    static FirstSight first{std::getenv("LP_NUM_THREADS") != nullptr, user_tuned_malloc(), user_capped_arenas()};
    ProcessSettings applied;
    if (!first.user_threads) {
        const std::uint32_t threads = lavapipe_threads_per_device(std::thread::hardware_concurrency(), expected_contexts);
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        applied.lavapipe_threads = threads;
    }
    if (!first.user_malloc && !first.malloc_applied) {
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(malloc_mmap_threshold));
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(malloc_trim_threshold));
        first.malloc_applied = true;
    }
    applied.malloc_thresholds = first.malloc_applied && !first.user_malloc;
    // Each of the driver's threads gets a malloc arena that reserves 64 MiB of address space; under a
    // cap some dozens of them leave no room for the next thread's stack, and the driver cannot start it.
    if (!first.user_arenas && !first.arenas_applied && address_space_capped()) {
        mallopt(M_ARENA_MAX, malloc_arenas_under_address_cap);
        first.arenas_applied = true;
    }
    applied.malloc_arenas = first.arenas_applied;
    return applied;
}

}  // namespace render_platform::gpu

#pragma once

// Process settings for lavapipe, applied before the first device unless the
// user set them:
// - LP_NUM_THREADS: lavapipe's rasteriser threads per device, the hardware
//   threads shared out among the contexts the process expects to run;
// - glibc malloc's mmap and trim thresholds, raised so that the vertex output
//   lavapipe allocates and frees every draw stays on the heap;
// - glibc malloc's arena count, capped when the address space is, so that the
//   arenas of lavapipe's many threads leave room for their stacks.

#include <cstdint>
#include <optional>
#include <string>

namespace render_platform::gpu {

struct ProcessSettings {
    std::optional<std::uint32_t> lavapipe_threads;  // none: the user's LP_NUM_THREADS stays
    bool malloc_thresholds = false;                  // raised by us
    bool malloc_arenas = false;                      // capped by us
};

inline constexpr std::size_t malloc_mmap_threshold = std::size_t{32} << 20;
inline constexpr std::size_t malloc_trim_threshold = std::size_t{256} << 20;
inline constexpr int malloc_arenas_under_address_cap = 8;

/// Lavapipe threads per device for `contexts` devices on `hardware_threads` threads.
std::uint32_t lavapipe_threads_per_device(std::uint32_t hardware_threads, std::uint32_t contexts);

/// Applies the settings before a device is made; repeated calls set LP_NUM_THREADS for the
/// next device (unless the user set it) and leave malloc alone after the first.
ProcessSettings apply_process_settings(std::uint32_t expected_contexts);

}  // namespace render_platform::gpu

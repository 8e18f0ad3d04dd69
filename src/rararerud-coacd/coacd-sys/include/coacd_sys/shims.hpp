#pragma once

// Exported wrappers of the library entries that never let an exception out:
// a failure comes back as a NUL-terminated message from the system allocator.

#include "coacd_sys/coacd.hpp"

extern "C" {

/// On success `error` is null; on failure the array is empty and `error` set.
struct NativeRunResult {
    NativeMeshArray array;
    char* error;
};

NativeRunResult CoACD_run_safe(const MeshRef* input, double threshold, std::int32_t max_convex_hull,
                               std::int32_t preprocess_mode, std::int32_t prep_resolution,
                               std::int32_t sample_resolution, std::int32_t mcts_nodes, std::int32_t mcts_iteration,
                               std::int32_t mcts_max_depth, bool pca, bool merge, bool decimate,
                               std::int32_t max_ch_vertex, bool extrude, double extrude_margin, std::int32_t apx_mode,
                               std::uint32_t seed, bool real_metric) noexcept;

/// Null on success, else the message.
char* CoACD_setLogLevel_safe(const char* level) noexcept;

/// Accepts null and the static allocation-failure message.
void CoACD_free_error_message(char* message) noexcept;
}

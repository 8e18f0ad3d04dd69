#pragma once

// The locked call into the convex-decomposition library: every setting and
// the mesh view are checked first, then one thread at a time sets the log
// level, runs the library and checks what it returned.

#include "rararerud_coacd/error.hpp"

#include <coacd_sys/shims.hpp>
#include <tarquen_scene_descriptor/coacd.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

namespace rararerud_coacd {

using tarquen_scene_descriptor::coacd::CoACDApxMode;
using tarquen_scene_descriptor::coacd::CoACDConfig;
using tarquen_scene_descriptor::coacd::CoACDPreprocessMode;

/// Held while a thread is inside the library. An exception leaving the
/// library call unlocks it like any other exit, so no failure blocks or
/// poisons later calls.
extern std::mutex COACD_MUTEX;

/// 0 "off", 1 "debug", 2 "info", 3 "warn", 4 "error", 5 "critical"; stays
/// "off".
extern std::atomic<std::uint8_t> COACD_LOG_LEVEL;

/// A view of flat coordinates and indices; throws `CoACDError`.
MeshRef new_mesh_ref(std::span<const double> vertices, std::span<const std::int32_t> triangles);

/// The caller holds `COACD_MUTEX`. Throws `CoACDError`.
void apply_log_level_unlocked(std::uint8_t level);

/// The caller owns the returned array and releases it with
/// `CoACD_freeMeshArray`. Throws `CoACDError`.
NativeMeshArray coacd_decompose(const MeshRef& mesh, const CoACDConfig& config);

}  // namespace rararerud_coacd

#pragma once

// The schedule of one step's lidar beams: groups of one sensor's beams,
// cut into chunks of at most 1024 beams for parallel casting, with where
// each group's records end in the accumulation buffer and in the values.

#include "rararerud_sensors/low/lidar/pattern.hpp"
#include "rararerud_sensors/low/lidar/sensor.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace rararerud_sensors::low::lidar {

inline constexpr std::uint64_t kChunkBeams = 1024;

/// The phase steps one physics step of `timestep` touches for a scan of
/// `phase_steps` steps at `hz` scans per second: ceil(phase_steps·timestep·hz),
/// saturated; `phase_steps` when the scan period is not positive. The work
/// plan and the scan state both size from this one function.
std::uint64_t phase_steps_per_step(std::uint64_t phase_steps, float hz, float timestep);

/// Beam records of a spreading sensor's window: the first beams of the next
/// scan cast in the step that ends the current one.
std::uint64_t window_records(const BeamProvider& provider, float hz, float timestep);

struct BeamGroup {
    /// Step beams [start, end) of one sensor.
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t sensor = 0;
    friend bool operator==(const BeamGroup&, const BeamGroup&) = default;
};

/// Groups [first, end).
struct WorkChunk {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    friend bool operator==(const WorkChunk&, const WorkChunk&) = default;
};

using ValueRange = std::pair<std::size_t, std::size_t>;

struct WorkPlan {
    std::vector<BeamGroup> groups;
    std::vector<WorkChunk> chunks;
    /// Accumulation-buffer boundary after each group; entry 0 is 0.
    std::vector<std::uint64_t> acc_bounds;
    /// The spreading sensor whose boundary `acc_bounds` holds; entry 0 is none.
    std::vector<std::optional<std::uint64_t>> acc_owner;
    /// Boundary in the batch's values after each group; entry 0 is 0.
    std::vector<std::uint64_t> out_bounds;
    /// The time step the plan was built for.
    float timestep = 0.0f;

    /// `providers` and `ranges` (each sensor's values in the batch) follow `sensors`.
    static WorkPlan build(std::span<const RaycastSensor> sensors, std::span<const std::unique_ptr<BeamProvider>> providers,
                          std::span<const ValueRange> ranges, float timestep);
};

}  // namespace rararerud_sensors::low::lidar

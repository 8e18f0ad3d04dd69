#pragma once

// The schedule of one step's lidar beams: groups of one sensor's beams,
// cut into chunks of at most 1024 beams for parallel casting.

#include <cstdint>
#include <optional>
#include <vector>

namespace rararerud_sensors::low::lidar {

inline constexpr std::uint64_t kChunkBeams = 1024;

/// The phase steps one physics step of `timestep` touches for a scan of
/// `phase_steps` steps at `hz` scans per second: ceil(phase_steps·timestep·hz),
/// saturated; `phase_steps` when the scan period is not positive. The work
/// plan and the scan state both size from this one function.
std::uint64_t phase_steps_per_step(std::uint64_t phase_steps, float hz, float timestep);

struct BeamGroup {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t sensor = 0;
    friend bool operator==(const BeamGroup&, const BeamGroup&) = default;
};

struct WorkChunk {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    friend bool operator==(const WorkChunk&, const WorkChunk&) = default;
};

/// What the plan needs of one sensor.
struct PlannedSensor {
    std::optional<float> hz;
    std::uint64_t beam_count = 0;
    std::uint64_t phase_step_count = 0;
    std::uint64_t beams_per_phase_step = 1;
};

struct WorkPlan {
    std::vector<BeamGroup> groups;
    std::vector<WorkChunk> chunks;

    /// Groups and chunks of the beams each sensor casts in one step.
    static WorkPlan build(const std::vector<PlannedSensor>& sensors, float timestep);
};

}  // namespace rararerud_sensors::low::lidar

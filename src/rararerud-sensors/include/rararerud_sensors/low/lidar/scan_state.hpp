#pragma once

// Per-world scan timing and accumulation of the lidars that spread one scan
// over several steps.

#include "rararerud_sensors/low/lidar/pattern.hpp"
#include "rararerud_sensors/low/lidar/sensor.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_sensors::low {
namespace model {
struct SensorModel;
}  // namespace model
}  // namespace rararerud_sensors::low

namespace rararerud_sensors::low::lidar {

struct ScanProgress {
    /// Seconds already spent in the current scan.
    float elapsed = 0.0f;
};

/// A spreading sensor's part of the accumulation buffer: one whole scan,
/// then the window that takes the next scan's first beams.
struct AccumulatingLayout {
    std::uint64_t main_start = 0;
    std::uint64_t main_end = 0;
    std::uint64_t window_start = 0;
    std::uint64_t window_end = 0;
};

struct LidarScanState {
    std::vector<ScanProgress> progress;
    std::vector<float> acc;
    /// None for a snapshot sensor.
    std::vector<std::optional<AccumulatingLayout>> layouts;

    /// Empty unless some sensor spreads its scan.
    static LidarScanState build(std::span<const RaycastSensor> sensors,
                                std::span<const std::unique_ptr<BeamProvider>> providers, float timestep);
    /// The state of the sensor model's lidars; empty without any.
    static LidarScanState make(const model::SensorModel& sensors, float timestep);
};

}  // namespace rararerud_sensors::low::lidar

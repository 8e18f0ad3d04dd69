#pragma once

// The compiled parameters of one lidar and the record each beam writes.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_sensors::low::lidar {

struct RaycastSensor {
    /// Scans per second; none casts the whole pattern every step.
    std::optional<float> hz;
    /// Collider ids the beams ignore, ascending and unique.
    std::vector<std::uint64_t> excluded_colliders;
    std::uint64_t beam_count = 0;
    /// Index of the sensor's frame among the sensor model's frames.
    std::uint64_t frame_index = 0;
    float cutoff = 0.0f;
    /// The distance reported for a beam that hits nothing.
    float miss_distance = -1.0f;
    /// Whether a beam starting inside a collider reports it.
    bool solid = false;
    bool report_distance = false;
    bool report_point = true;
    bool report_normal = false;

    /// Values per beam: distance, point, normal, each when reported.
    std::uint64_t stride() const {
        return (report_distance ? 1u : 0u) + (report_point ? 3u : 0u) + (report_normal ? 3u : 0u);
    }
};

/// Writes the no-hit record into every whole beam record of `values`; a
/// trailing partial record is left alone.
void clear_lidar_sensor_values(std::span<float> values, const RaycastSensor& sensor);

}  // namespace rararerud_sensors::low::lidar

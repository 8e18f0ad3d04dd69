/*
 * Resets beam records to "nothing hit": the miss distance, with zeros for point and normal.
 */
#include "rararerud_sensors/low/lidar/sensor.hpp"

#include <algorithm>

namespace rararerud_sensors::low::lidar {

void clear_lidar_sensor_values(std::span<float> values, const RaycastSensor& sensor) {
    const std::uint64_t stride = sensor.stride();
    if (stride == 0) return;
    // An incomplete record at the end is left alone: 16 values with stride 7 clear the first 14.
    // The fields within a record keep the order distance, point, normal.
    const std::size_t whole = values.size() - values.size() % stride;
    for (std::size_t at = 0; at < whole; at += stride) {
        std::size_t k = at;
        if (sensor.report_distance) values[k++] = sensor.miss_distance;
        if (sensor.report_point) k = static_cast<std::size_t>(std::fill_n(values.begin() + k, 3, 0.0f) - values.begin());
        if (sensor.report_normal) std::fill_n(values.begin() + k, 3, 0.0f);
    }
}

}  // namespace rararerud_sensors::low::lidar

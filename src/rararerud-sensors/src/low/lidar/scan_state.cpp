/*
 * Allocates the buffer in which sensors with a scan rate build up their scans over several steps.
 * Such a sensor gets a main region for one full scan, followed by a window for the records of a
 * step. Sensors without a rate take no space but keep their slots in progress and layouts, so both
 * can be indexed by sensor.
 */
#include "rararerud_sensors/low/lidar/scan_state.hpp"

#include "rararerud_sensors/low/batch/raycast.hpp"
#include "rararerud_sensors/low/lidar/work_plan.hpp"
#include "rararerud_sensors/low/model.hpp"

#include <algorithm>

namespace rararerud_sensors::low::lidar {

LidarScanState LidarScanState::build(std::span<const RaycastSensor> sensors,
                                     std::span<const std::unique_ptr<BeamProvider>> providers, float timestep) {
    LidarScanState state;
    if (std::none_of(sensors.begin(), sensors.end(), [](const RaycastSensor& s) { return s.hz.has_value(); })) return state;
    state.progress.assign(sensors.size(), ScanProgress{});
    state.layouts.assign(sensors.size(), std::nullopt);
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const RaycastSensor& s = sensors[i];
        if (!s.hz) continue;
        const std::uint64_t count = s.beam_count * s.stride();
        const std::uint64_t window = window_records(*providers[i], *s.hz, timestep) * s.stride();
        // Offsets count floats, not beams. With m = 0, count = 8 and window = 6, the main part is
        // 0 to 8, the window 8 to 14, and the next sensor starts at 14.
        const AccumulatingLayout layout{m, m + count, m + count, m + count + window};
        state.acc.resize(layout.window_end, 0.0f);
        // The main part starts out as misses, while the window keeps the zeros from resize.
        clear_lidar_sensor_values(std::span<float>(state.acc).subspan(layout.main_start, count), s);
        state.layouts[i] = layout;
        m = layout.window_end;
    }
    return state;
}

LidarScanState LidarScanState::make(const model::SensorModel& sensors, float timestep) {
    const auto* batch = sensors.batches.find<batch::RaycastSensorBatch>();
    if (batch == nullptr) return {};
    return build(batch->sensors, batch->providers, timestep);
}

}  // namespace rararerud_sensors::low::lidar

/*
 * Owns raycast sensors side by side with the beam providers that generate their rays, and turns
 * the pair into a work plan for a given timestep. Sensor i and provider i belong together, so
 * push_lidar appends to both lists and copying keeps their order. finalize_work_plan checks the
 * scan rates first and then stores the plan.
 */
#include "rararerud_sensors/low/batch/raycast.hpp"

#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <cmath>

namespace rararerud_sensors::low::batch {

RaycastSensorBatch::RaycastSensorBatch(const RaycastSensorBatch& other)
    : SensorBatch(other), work_plan(other.work_plan) {
    providers.reserve(other.providers.size());
    // Providers are held by unique_ptr, so a copy has to clone them one by one.
    for (const auto& p : other.providers) providers.push_back(p->clone_box());
}

RaycastSensorBatch& RaycastSensorBatch::operator=(const RaycastSensorBatch& other) {
    // The copy is built as a temporary and then moved in, so a clone that throws leaves this batch
    // as it was.
    if (this != &other) *this = RaycastSensorBatch(other);
    return *this;
}

void RaycastSensorBatch::push_lidar(lidar::RaycastSensor sensor, std::unique_ptr<lidar::BeamProvider> provider) {
    push(std::move(sensor));
    providers.push_back(std::move(provider));
}

std::vector<lidar::ValueRange> RaycastSensorBatch::value_ranges() const {
    std::vector<lidar::ValueRange> out;
    out.reserve(sensors.size());
    for (std::size_t i = 0; i < sensors.size(); ++i) out.push_back(get_sensor_value_range(i));
    return out;
}

bool RaycastSensorBatch::has_spreading_sensor() const {
    return std::any_of(sensors.begin(), sensors.end(), [](const lidar::RaycastSensor& s) { return s.hz.has_value(); });
}

void RaycastSensorBatch::finalize_work_plan(float timestep) {
    for (const lidar::RaycastSensor& s : sensors) {
        if (!s.hz) continue;
        if (!std::isfinite(*s.hz) || !(*s.hz > 0.0f)) vorrik_utils::panic("raycast sensor hz must be finite and greater than zero");
        // A sensor may finish at most one scan per physics step. With a 0.01 timestep, 50 Hz
        // passes (period 0.02) but 200 Hz panics (period 0.005).
        if (timestep > 1.0f / *s.hz) {
            vorrik_utils::panic("raycast sensor scan period must be greater than or equal to the physics timestep");
        }
    }
    const std::vector<lidar::ValueRange> ranges = value_ranges();
    work_plan = lidar::WorkPlan::build(sensors, providers, ranges, timestep);
}

}  // namespace rararerud_sensors::low::batch

#pragma once

#include "rararerud_sensors/low/batch.hpp"
#include "rararerud_sensors/low/lidar/pattern.hpp"
#include "rararerud_sensors/low/lidar/sensor.hpp"
#include "rararerud_sensors/low/lidar/work_plan.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace rararerud_sensors::low::batch {

/// Every lidar of a model. Its values come from the ray-cast stage, not
/// from the generic sensor stages.
class RaycastSensorBatch final : public SensorBatch<RaycastSensorBatch, lidar::RaycastSensor> {
public:
    RaycastSensorBatch() = default;
    RaycastSensorBatch(RaycastSensorBatch&&) = default;
    RaycastSensorBatch& operator=(RaycastSensorBatch&&) = default;
    RaycastSensorBatch(const RaycastSensorBatch& other);
    RaycastSensorBatch& operator=(const RaycastSensorBatch& other);

    static std::size_t value_count(const lidar::RaycastSensor& s) { return s.beam_count * s.stride(); }
    void compute_sensor_values(const SensorComputeContext&) const override {}
    PrevComputeFlags get_prev_compute_flags() const override { return FRAME_TRANSFORMS; }
    SensorStage sensor_stage() const override { return SensorStage::Raycast; }

    /// Appends a lidar with its beam pattern.
    void push_lidar(lidar::RaycastSensor sensor, std::unique_ptr<lidar::BeamProvider> provider);

    /// Each sensor's [start, end) in the batch's values.
    std::vector<lidar::ValueRange> value_ranges() const;

    /// Checks the rates against `timestep` and builds the work plan.
    void finalize_work_plan(float timestep);

    bool has_spreading_sensor() const;

    /// One per sensor, same order.
    std::vector<std::unique_ptr<lidar::BeamProvider>> providers;
    std::optional<lidar::WorkPlan> work_plan;
};

}  // namespace rararerud_sensors::low::batch

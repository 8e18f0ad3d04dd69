/*
 * Declares the batch that yields one value per joint sensor, position or velocity by its kind,
 * evaluated in the kinematics stage.
 */
#pragma once

#include "rararerud_sensors/low/batch.hpp"

#include <cstdint>

namespace rararerud_sensors::low::batch {

struct JointSensor {
    enum Kind : std::uint8_t { JointPos = 0, JointVel = 1 };
    // Low-level joint index, which the group builder takes from the named joint's `low_joint`.
    std::uint64_t joint = 0;
    Kind kind = JointPos;
};

/// A joint's first position or velocity coordinate.
class JointSensorBatch final : public SensorBatch<JointSensorBatch, JointSensor> {
public:
    static std::size_t value_count(const JointSensor&) { return 1; }
    void compute_sensor_values(const SensorComputeContext& ctx) const override;
    SensorStage sensor_stage() const override { return SensorStage::Kinematics; }
};

}  // namespace rararerud_sensors::low::batch

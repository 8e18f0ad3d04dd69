#pragma once

#include "rararerud_sensors/low/batch.hpp"
#include "rararerud_sensors/low/frame.hpp"

#include <Eigen/Core>

#include <array>
#include <cstdint>

namespace rararerud_sensors::low::batch {

struct SiteKinematicsSensor {
    enum Kind : std::uint8_t { Pos = 0, Quat = 1, LinVel = 2, AngVel = 3, XAxis = 4, YAxis = 5, ZAxis = 6 };
    SensorLocation location;
    SensorReference reference;
    Kind kind = Pos;
};

/// The quaternion (x, y, z, w) of a rotation matrix.
std::array<float, 4> matrix_to_quat(const Eigen::Matrix3f& m);

/// Position, orientation, velocities and axes of a link or sensor frame.
class SiteKinematicsSensorBatch final : public SensorBatch<SiteKinematicsSensorBatch, SiteKinematicsSensor> {
public:
    static std::size_t value_count(const SiteKinematicsSensor& s) { return s.kind == SiteKinematicsSensor::Quat ? 4 : 3; }
    void compute_sensor_values(const SensorComputeContext& ctx) const override;
    PrevComputeFlags get_prev_compute_flags() const override { return compute_flags; }

    PrevComputeFlags compute_flags = 0;
};

}  // namespace rararerud_sensors::low::batch

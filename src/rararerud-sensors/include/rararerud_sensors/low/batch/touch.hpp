#pragma once

#include "rararerud_sensors/low/batch.hpp"
#include "rararerud_sensors/low/frame.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace rararerud_sensors::low::batch {

struct TouchSensor {
    enum Shape : std::uint8_t { Sphere = 0, Capsule = 1, Cylinder = 2, Box = 3 };
    SensorLocation location;
    /// Sorted and unique, so that a contact listed under two of them is met once per collider pair.
    std::vector<std::uint64_t> colliders;
    std::array<float, 3> size{};
    Shape shape = Sphere;
};

/// The normal contact force pressing on a zone around a site.
class TouchSensorBatch final : public SensorBatch<TouchSensorBatch, TouchSensor> {
public:
    static std::size_t value_count(const TouchSensor&) { return 1; }
    void compute_sensor_values(const SensorComputeContext& ctx) const override;
    PrevComputeFlags get_prev_compute_flags() const override { return compute_flags; }

    PrevComputeFlags compute_flags = 0;
};

}  // namespace rararerud_sensors::low::batch

/*
 * Declares the batch that reports three acceleration values per sensor, in the axes its reference
 * selects.
 */
#pragma once

#include "rararerud_sensors/low/batch.hpp"
#include "rararerud_sensors/low/frame.hpp"

namespace rararerud_sensors::low::batch {

struct SiteDynamicsSensor {
    SensorLocation location;
    SensorReference reference;
};

/// The linear acceleration of a link or sensor frame.
class SiteDynamicsSensorBatch final : public SensorBatch<SiteDynamicsSensorBatch, SiteDynamicsSensor> {
public:
    static std::size_t value_count(const SiteDynamicsSensor&) { return 3; }
    void compute_sensor_values(const SensorComputeContext& ctx) const override;
    // An empty batch asks for nothing, so its mere presence adds no inverse dynamics work to the
    // model's combined flags.
    PrevComputeFlags get_prev_compute_flags() const override {
        return sensors.empty() ? 0 : INVERSE_DYNAMICS | FRAME_TRANSFORMS;
    }
};

}  // namespace rararerud_sensors::low::batch

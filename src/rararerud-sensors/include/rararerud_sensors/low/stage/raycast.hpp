#pragma once

#include <rararerud_core/graph/step_context.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/mem/object.hpp>

namespace rararerud_sensors::low::stage::raycast {

/// A step of a model whose spreading lidars were planned for another time step.
class LidarTimestepError : public vorrik_utils::Error {
public:
    LidarTimestepError(float built, float current);
};

/// Casts the step's lidar beams on the shared worker pool and publishes the
/// scans that complete in this step.
struct UpdateRaycastSensorStage {
    void run_with_mems(rararerud_core::graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const;
};

}  // namespace rararerud_sensors::low::stage::raycast

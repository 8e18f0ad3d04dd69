#pragma once

#include <rararerud_core/graph/step_context.hpp>
#include <vorrik_utils/mem/object.hpp>

namespace rararerud_sensors::low::stage::kinematics {

/// Refreshes the sensor frames and evaluates the kinematics batches.
struct UpdateKinematicsSensorStage {
    void run_with_mems(rararerud_core::graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const;
};

}  // namespace rararerud_sensors::low::stage::kinematics

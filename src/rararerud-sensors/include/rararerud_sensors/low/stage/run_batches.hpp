#pragma once

#include "rararerud_sensors/low/model.hpp"

#include <rararerud_core/graph/step_context.hpp>

namespace rararerud_sensors::low::stage {

/// Takes the world's `SensorData` out for the run (and puts it back on every
/// path), zeroes each batch of `stage` and evaluates it.
void run_batches(rararerud_core::graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems,
                 const SensorModel& sensors, SensorStage stage,
                 std::optional<std::span<const tarquen_math::spatial::spatial_vec::MotionVector>> link_accelerations);

}  // namespace rararerud_sensors::low::stage

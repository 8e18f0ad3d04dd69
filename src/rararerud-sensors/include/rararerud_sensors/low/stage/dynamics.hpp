#pragma once

#include <rararerud_core/graph/step_context.hpp>
#include <vorrik_utils/mem/object.hpp>

namespace rararerud_sensors::low::stage::dynamics {

/// Evaluates the dynamics batches after the contact forces, with link
/// accelerations from inverse dynamics when a batch asks for them.
struct UpdateDynamicsSensorStage {
    void run_with_mems(rararerud_core::graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const;
};

}  // namespace rararerud_sensors::low::stage::dynamics

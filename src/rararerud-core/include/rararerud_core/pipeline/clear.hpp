#pragma once

#include "rararerud_core/graph/step_context.hpp"

namespace rararerud_core::pipeline::clear {

/// Empties the world's force accumulators after the solve, so that forces
/// added before or during a step act on that step only.
/// Reads and writes world `DynamicsData` (docs/step.md).
struct ClearAccumulatedForce {
    void run(graph::StepContext ctx) const;
};

}  // namespace rararerud_core::pipeline::clear

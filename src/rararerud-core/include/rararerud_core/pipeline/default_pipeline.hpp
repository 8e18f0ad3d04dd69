#pragma once

// The built-in stages of one step, registered with their dependencies:
// kinematics, inertia and bias force, explicit forces, islands, implicit
// damping, constraint building and solving, and clearing the accumulated
// forces. Stages of other subsystems join the same graph later.

#include "rararerud_core/graph/compute_graph.hpp"
#include "rararerud_core/graph/step_context.hpp"

namespace rararerud_core::pipeline {

/// Adds the built-in stages to `graph`; the graph must be compiled again.
void add_default_stages(graph::ComputeGraph<graph::StepContext>& graph);

}  // namespace rararerud_core::pipeline

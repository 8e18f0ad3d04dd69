#pragma once

// The stage graphs of a model: built in their default form, extended by the
// compile plug-ins, then compiled once into the model's `Pipelines`.

#include "rararerud_hl/type_names.hpp"

#include <rararerud_core/graph/compute_graph.hpp>
#include <rararerud_core/graph/step_context.hpp>

#include <string_view>

namespace rararerud_hl::pipeline {

using StageGraph = rararerud_core::graph::ComputeGraph<rararerud_core::graph::StepContext>;

/// The finished stage graphs of a model (a model component), each compiled.
struct Pipelines {
    static constexpr std::string_view kTypeName = type_names::kPipelines;

    /// One simulation step.
    StageGraph step;
    /// Forward kinematics without stepping.
    StageGraph forward_kinematic;
    /// Kinematics, joint-space inertia and bias forces; compiled and kept.
    StageGraph inertia_bias_force;
};

/// The stage graphs of a model under construction.
class PipelineBuilder {
public:
    /// The built-in stages: the nine of one step, forward kinematics with the
    /// DOF world axes, and forward kinematics with inertia and bias forces.
    PipelineBuilder();

    StageGraph step;
    StageGraph forward_kinematic;
    StageGraph inertia_bias_force;

    /// Compiles `step`, then `forward_kinematic`, then `inertia_bias_force`
    /// ("Loop detected in the compute graph." on a cycle).
    Pipelines finish() &&;
};

}  // namespace rararerud_hl::pipeline

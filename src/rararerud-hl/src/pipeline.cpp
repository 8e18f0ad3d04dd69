/*
 * Assembles three separate pipelines: the full step, forward kinematics alone, and the inertia
 * matrix with bias force. The constructor registers the stages, and finish() compiles and hands
 * them over.
 */
#include "rararerud_hl/pipeline.hpp"

#include <rararerud_core/pipeline/default_pipeline.hpp>
#include <rararerud_core/pipeline/forward.hpp>
#include <rararerud_core/pipeline/inertia_force.hpp>

#include <utility>

namespace rararerud_hl::pipeline {

PipelineBuilder::PipelineBuilder() {
    using rararerud_core::pipeline::forward::ComputeDofWorldAxes;
    using rararerud_core::pipeline::forward::ForwardKinematic;
    using rararerud_core::pipeline::inertia_force::ComputeInertiaMatrixBiasForce;

    rararerud_core::pipeline::add_default_stages(step);

    forward_kinematic.add<ForwardKinematic>({});
    // The second type argument names the stage this one depends on: the axes need the link
    // transforms first.
    forward_kinematic.add<ComputeDofWorldAxes, ForwardKinematic>({});

    inertia_bias_force.add<ForwardKinematic>({});
    inertia_bias_force.add<ComputeInertiaMatrixBiasForce, ForwardKinematic>({});
}

// Consumes the builder, since the pipelines are moved out after compiling.
Pipelines PipelineBuilder::finish() && {
    step.compile();
    forward_kinematic.compile();
    inertia_bias_force.compile();
    return Pipelines{std::move(step), std::move(forward_kinematic), std::move(inertia_bias_force)};
}

}  // namespace rararerud_hl::pipeline

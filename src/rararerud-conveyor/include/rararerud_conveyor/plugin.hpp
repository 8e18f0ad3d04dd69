#pragma once

// The conveyor's step parts: the stage that files surface velocities after
// contact detection, and the plug-in that solves the driving joint together
// with whatever rides on the conveyor.

#include <rararerud_core/graph/step_context.hpp>
#include <rararerud_core/pipeline/constraints/plugin.hpp>
#include <rararerud_core/pipeline/plugin_set.hpp>

namespace rararerud_conveyor {

/// Reads model `ConveyorModel`, world `ContactData` and `GlobalTransforms`;
/// writes the scratch's `ContactPipelineData::surface_vels` (docs/step.md).
struct ComputeSurfaceVels {
    void run(rararerud_core::graph::StepContext ctx) const;
};

/// Adds no rows: the contact rows carry the surface velocities.
class BuildConveyorConstraint final
    : public rararerud_core::pipeline::plugin_set::Plugin<BuildConveyorConstraint,
                                                          rararerud_core::pipeline::constraints::plugin::ConstraintPlugin> {
public:
    bool is_active(const rararerud_core::model::Model& model) const override;
    /// Unites each conveyor joint's articulation with that of every link
    /// touching the conveyor, the world excepted.
    void build_constraint_island(rararerud_core::pipeline::constraints::island::UnionContext& ctx) const override;
};

}  // namespace rararerud_conveyor

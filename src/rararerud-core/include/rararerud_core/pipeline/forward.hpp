#pragma once

// The first stages of a step: link poses and velocities from the DOF state,
// then every DOF's motion axis in world coordinates for the constraint
// Jacobians.

#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/model/scene.hpp"

#include "tarquen_math/spatial/transform.hpp"

#include <span>
#include <vector>

namespace rararerud_core::pipeline::forward {

/// Per velocity DOF its motion axis in world coordinates about the world
/// origin, six floats, angular first (a world component).
struct DofWorldAxes {
    std::vector<float> axes;

    friend bool operator==(const DofWorldAxes&, const DofWorldAxes&) = default;
};

/// Runs forward kinematics on the world's DOF state.
/// Reads `LowPhyScene`, `DofKinematics`; writes world `LinkKinematics`,
/// `GlobalTransforms` (docs/step.md).
struct ForwardKinematic {
    void run(graph::StepContext ctx) const;
};

/// Fills the world's `DofWorldAxes` from this step's link transforms.
/// Reads model `LowPhyScene`, world `GlobalTransforms`; writes world
/// `DofWorldAxes` (docs/step.md).
struct ComputeDofWorldAxes {
    void run(graph::StepContext ctx) const;
};

/// Writes into `axes` (resized to six per DOF) each DOF's local motion axis
/// carried into world coordinates by its link's world transform.
void compute_world_dof_axes(const model::scene::LowPhyScene& scene,
                            std::span<const tarquen_math::spatial::transform::PluckerTransform> global_transforms,
                            std::vector<float>& axes);

}  // namespace rararerud_core::pipeline::forward

#pragma once

// Joint-space mass matrix (composite rigid bodies, armature on the diagonal)
// and bias force (Newton–Euler with zero joint accelerations, gravity as an
// upward acceleration of the world link, external forces subtracted), once
// per step and world.

#include "rararerud_core/graph/step_context.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <vector>

namespace rararerud_core::pipeline::inertia_force {

/// A world's mass matrix and bias force (a world component).
struct InertiaMatrixBiasForce {
    /// One dense row-major n × n block per articulation, at the articulation's
    /// mass-matrix offset; entries between different branches stay 0.
    std::vector<float> mass_matrix;
    /// One per velocity DOF: M·q̈ = f − bias_force.
    std::vector<float> bias_force;

    friend bool operator==(const InertiaMatrixBiasForce&, const InertiaMatrixBiasForce&) = default;
};

/// Reads `Options`, `LowPhyScene`, `LinkInertias`, `JointArmatures`,
/// `LinkKinematics`, `DofKinematics`, `DynamicsData`; writes world `InertiaMatrixBiasForce`
/// (docs/step.md).
struct ComputeInertiaMatrixBiasForce {
    void run_with_mems(graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const;
};

}  // namespace rararerud_core::pipeline::inertia_force

#pragma once

// Joint-space mass matrix (composite rigid bodies, armature on the diagonal)
// and bias force (Newton–Euler with zero joint accelerations, gravity as an
// upward acceleration of the world link, external forces subtracted), once
// per step and world.

#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/model/options.hpp"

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
    /// What the step adds to `bias_force`, one per velocity DOF: a floating
    /// articulation's velocity-product terms taken at the velocities half a
    /// step on, less those at the step's start; zero on the others. Empty
    /// while no floating articulation turns fast enough for it to matter.
    std::vector<float> half_step_correction;

    friend bool operator==(const InertiaMatrixBiasForce&, const InertiaMatrixBiasForce&) = default;
};

/// The gravity a world's step uses: none when disabled, else the world's
/// `GravityOverride`, else the model's.
Eigen::Vector3f effective_gravity(const model::options::Options& options, const data::InstanceState& state);

/// Reads `Options`, `LowPhyScene`, `LinkInertias`, `JointArmatures`,
/// `LinkKinematics`, `DofKinematics`, `DynamicsData`; writes world `InertiaMatrixBiasForce`
/// (docs/step.md).
struct ComputeInertiaMatrixBiasForce {
    void run_with_mems(graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const;
};

}  // namespace rararerud_core::pipeline::inertia_force

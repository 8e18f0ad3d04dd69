#pragma once

// Joint-space mass matrix (composite rigid bodies, armature on the diagonal)
// and bias force (Newton–Euler with zero joint accelerations, gravity as an
// upward acceleration of the world link, external forces subtracted), once
// per step and world.

#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/model/joint.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <cstdint>
#include <span>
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
    /// One flag per articulation: it floats and some turning DOF of it turns
    /// `kFreeFlowTurn` or more in this step, so its rows see no
    /// velocity-product terms (`half_step_correction` removes them) and its
    /// positions follow the free flow within the step
    /// (`constraints::free_flow`). Empty while no articulation does.
    std::vector<std::uint8_t> free_flow;

    friend bool operator==(const InertiaMatrixBiasForce&, const InertiaMatrixBiasForce&) = default;
};

/// The turn of a floating articulation's fastest turning DOF in one step
/// from which its step drifts along the free flow.
inline constexpr float kFreeFlowTurn = 0.15f;

/// The fastest turning rate of the articulation's hinges and balls at the
/// velocities `vel` (a ball's by the norm of its three).
float fastest_turn_rate(const model::scene::LowPhyScene& scene, const model::articulation::Articulation& art,
                        std::span<const float> vel);

/// Adds each joint's armature to its DOFs' diagonal entries of `mass_matrix`,
/// consuming the armatures in articulation and joint order.
void add_armatures(const model::scene::LowPhyScene& scene, const model::joint::JointArmatures& armatures,
                   std::vector<float>& mass_matrix);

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

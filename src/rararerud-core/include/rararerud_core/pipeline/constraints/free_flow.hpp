#pragma once

// The drift of a fast-turning floating articulation through one step: from
// the step's start pose and its solved velocities, the torque-free flow
// q̇ = v, M(q)·v̇ = −c(q, v) in substeps that each re-evaluate the pose, the
// mass matrix and the velocity-product terms, instead of one position update
// with the end velocities from the start pose.

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/graph/step_context.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <cstdint>
#include <span>

namespace rararerud_core::pipeline::constraints::free_flow {

/// The most one substep turns a DOF by, from the velocities it starts with.
inline constexpr float kSubstepTurn = 0.05f;
/// The most substeps of one step; beyond it the substeps turn further.
inline constexpr std::uint32_t kMaxSubsteps = 64;

/// The step's positions from the solved velocities in `dofs`: one update
/// from the start pose for every articulation but those `free_flow` marks,
/// which take the flow from their start positions and solved velocities
/// over `dt`, their velocities scaled at the end so that ½·vᵀ·M·v equals
/// its value at the start with `start_mass_matrix`, the step's (armatures
/// included).
void integrate(graph::StepContext ctx, std::span<const std::uint8_t> free_flow, std::span<const float> start_mass_matrix,
               float dt, data::kinematics::DofKinematics& dofs, vorrik_utils::mem::ObjectPools& mems);

}  // namespace rararerud_core::pipeline::constraints::free_flow

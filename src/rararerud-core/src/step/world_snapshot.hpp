#pragma once

// The part of a world that a step changes and that outlives the step: the
// integrated DOF kinematics, the forces accumulated for the step and the
// joint constraints' warm-start impulses. Everything else a step writes is
// derived again from these at the next step.

#include "rararerud_core/data/dynamics.hpp"
#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/pipeline/constraints/joint/frictionloss_data.hpp"
#include "rararerud_core/pipeline/constraints/joint/limit_data.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace rararerud_core::step {

/// A step-scratch entry: copies reuse their buffers, so taking a snapshot
/// allocates nothing once it has held a world of the same size.
struct WorldSnapshot {
    data::kinematics::DofKinematics dofs;
    data::dynamics::DynamicsData dynamics;
    pipeline::constraints::joint::limit::JointLimitData limits;
    pipeline::constraints::joint::frictionloss::FrictionLossLambdas friction_loss;

    /// Copies the world's components that are present.
    void take(const data::InstanceState& state);
    /// Writes the copies back over the world's components.
    void restore(data::InstanceState& state) const;
};

/// A DOF quantity and index.
struct DofValue {
    std::string_view quantity;
    std::uint64_t index;
};

/// The first non-finite value of the world's `dof_vel`, then `dof_acc`,
/// then `dof_pos`.
std::optional<DofValue> first_non_finite(const data::InstanceState& state);

}  // namespace rararerud_core::step

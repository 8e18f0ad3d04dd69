#pragma once

#include "tarquen_scene_descriptor/force.hpp"

#include <cstdint>
#include <vector>

namespace rararerud_core::model::constraint {

using tarquen_scene_descriptor::force::ConstraintForceModel;

/// Position limit of a hinge or slide joint.
struct DofLimit {
    ConstraintForceModel force;
    std::uint64_t dof_vel_index = 0;
    std::uint64_t dof_pos_index = 0;
    float lower = 0.0f;
    float upper = 0.0f;

    friend bool operator==(const DofLimit&, const DofLimit&) = default;
};

/// Cone limit of a ball joint.
struct SphericalLimit {
    ConstraintForceModel force;
    /// First of the three angular DOFs.
    std::uint64_t dof_vel_index = 0;
    /// Of the quaternion.
    std::uint64_t dof_pos_index = 0;
    /// Largest rotation angle in radians.
    float limit = 0.0f;

    friend bool operator==(const SphericalLimit&, const SphericalLimit&) = default;
};

struct DofConstraintSet {
    std::vector<DofLimit> dof_limits;
    std::vector<SphericalLimit> spherical_limits;

    friend bool operator==(const DofConstraintSet&, const DofConstraintSet&) = default;
};

/// Spring of a hinge or slide joint.
struct DofSpring {
    std::uint64_t dof_pos_index = 0;
    std::uint64_t dof_vel_index = 0;
    float stiffness = 0.0f;
    float target_pos = 0.0f;
    bool acceleration_mode = false;

    friend bool operator==(const DofSpring&, const DofSpring&) = default;
};

/// One friction loss (a force bound) per joint (model component, per-world override).
struct JointFrictionLosses {
    std::vector<float> friction_losses;

    friend bool operator==(const JointFrictionLosses&, const JointFrictionLosses&) = default;
};

}  // namespace rararerud_core::model::constraint

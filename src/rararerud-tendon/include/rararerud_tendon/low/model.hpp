#pragma once

// The compiled fixed tendons: each a weighted sum of one-DOF joint
// positions, with the springs, dampers, limits and friction losses on it.

#include <rararerud_core/plugin.hpp>
#include <tarquen_scene_descriptor/force.hpp>

#include <cstdint>
#include <vector>

namespace rararerud_tendon::low::model {

/// The force law of a limit row: impedance curve or dead-band spring.
using tarquen_scene_descriptor::force::ConstraintForceModel;

/// One joint of a tendon: the weight its one-DOF position has in the length.
struct DofTendonNode {
    std::uint64_t dof_pos_index = 0;
    std::uint64_t dof_vel_index = 0;
    float weight = 0.0f;
};

/// A fixed tendon: its length is the weighted sum of its nodes' DOF positions.
struct DofTendon {
    /// Ascending by `dof_vel_index`.
    std::vector<DofTendonNode> nodes;
};

/// A one-sided row that keeps a tendon's length within [lower, upper].
struct TendonLimitConstraint {
    std::uint64_t tendon_index = 0;
    float lower = 0.0f;
    float upper = 0.0f;
    /// `Impedance` for limits, `ForceSpring` for dead-band springs.
    ConstraintForceModel limit_force;
};

/// A row that resists tendon motion with at most `frictionloss` force.
struct TendonFrictionlossConstraint {
    std::uint64_t tendon_index = 0;
    /// The largest friction force; the row's impulse stays within ±frictionloss·dt.
    float frictionloss = 0.0f;
    /// Above 0 (with `impedance` not negative) softens the row; 0 keeps it hard.
    float damping = 0.0f;
    /// With `damping`, biases the row against the tendon velocity v by
    /// −impedance·v / (damping·dt + impedance).
    float impedance = 0.0f;
};

/// An explicit spring pulling a tendon towards `target_length`.
struct TendonSpring {
    std::uint64_t tendon_index = 0;
    float target_length = 0.0f;
    float stiffness = 0.0f;
};

/// A damper on a tendon's velocity, applied implicitly.
struct TendonDamper {
    std::uint64_t tendon_index = 0;
    float damping = 0.0f;
};

/// An undamped limit with a constant impedance: an explicit one-sided spring.
struct TendonLimitSpring {
    std::uint64_t tendon_index = 0;
    float lower = 0.0f;
    float upper = 0.0f;
    float stiffness = 0.0f;
};

/// A model component; each `add_*` stops with "Tendon index out of
/// bounds." for a tendon not yet added.
struct TendonModel {
    /// In scene order; the other lists point into it by `tendon_index`.
    std::vector<DofTendon> dof_tendons;
    std::vector<TendonLimitConstraint> tendon_limits;
    std::vector<TendonFrictionlossConstraint> tendon_frictionloss_constraints;
    std::vector<TendonSpring> tendon_springs;
    std::vector<TendonDamper> tendon_dampers;
    /// Limits without damping, applied as explicit springs instead of rows.
    std::vector<TendonLimitSpring> tendon_limit_springs;

    /// Each appends one record to its list.
    void add_limit(TendonLimitConstraint value);
    void add_frictionloss(TendonFrictionlossConstraint value);
    void add_spring(TendonSpring value);
    void add_damper(TendonDamper value);
    void add_limit_spring(TendonLimitSpring value);

    /// A fresh `TendonKinematics` and `TendonConstraintData`.
    rararerud_core::plugin::DataPlugins on_require_data_plugins() const;
};

}  // namespace rararerud_tendon::low::model

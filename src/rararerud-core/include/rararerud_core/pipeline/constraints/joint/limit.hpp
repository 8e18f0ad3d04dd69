#pragma once

// Joint position limits. Hard limits and damped soft limits become one-sided
// unilateral rows (one per violated DOF limit, one per violated ball-joint
// cone), warm-started from their previous impulse; soft limits without
// positive damping are applied as explicit forces instead. Both plug-ins
// select limits by the same rule, so each limit is handled by exactly one.

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/constraint.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/pipeline/constraints/buffer.hpp"
#include "rararerud_core/pipeline/constraints/constraints.hpp"
#include "rararerud_core/pipeline/constraints/joint/limit_data.hpp"
#include "rararerud_core/pipeline/constraints/plugin.hpp"
#include "rararerud_core/pipeline/explicit_force.hpp"
#include "rararerud_core/pipeline/plugin_set.hpp"

#include <Eigen/Core>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace rararerud_core::pipeline::constraints::joint::limit {

using model::constraint::ConstraintForceModel;

/// Whether a limit with this force model becomes a constraint row: hard
/// limits always; springs only with positive damping; impedance springs when
/// their impedance is not constant zero, otherwise like springs.
bool is_constraint_limit(const ConstraintForceModel& force);

/// A ball joint's rotation away from identity.
struct SphericalPosVel {
    /// Unit rotation axis, of the shorter of the two equivalent rotations.
    Eigen::Vector3f axis = Eigen::Vector3f::Zero();
    /// In [0, π].
    float angle = 0.0f;
    /// Angular velocity about `axis`.
    float velocity = 0.0f;
};

/// The rotation of the ball joint whose quaternion starts at `dof_pos_index`
/// and whose angular velocity starts at `dof_vel_index`; none at identity.
/// `IndexError` when either lies outside the DOF vectors.
std::optional<SphericalPosVel> get_spherical_pos_vel(const data::kinematics::DofKinematics& dofs,
                                                     std::uint64_t dof_vel_index, std::uint64_t dof_pos_index);

/// Appends a row for every violated constraint limit (DOF limits first, then
/// cone limits) to `unilateral` and marks the world's `JointLimitData` slots
/// that got a row active (the others inactive).
void build_limit_rows(const model::Model& model, data::InstanceState& data,
                      buffer::GenericConstraintBuffer<buffer::UnilateralForceParams>& unilateral, float dt);

/// Stores the solved impulses of the plug-in's rows [row_start, row_end)
/// into the active slots: all DOF-limit slots, then all cone-limit slots.
void store_limit_impulses(data::InstanceState& data, std::span<const float> unilateral_lambda,
                          const algorithm::impulse_method::RowOrder& global_to_local, std::uint64_t row_start,
                          std::uint64_t row_end);

class BuildJointPosLimitConstraints final
    : public plugin_set::Plugin<BuildJointPosLimitConstraints, plugin::ConstraintPlugin> {
public:
    std::string_view name() const override { return "joint_limit"; }
    /// Off with `disable_limit`.
    bool is_active(const model::Model& model) const override;
    /// A DOF row couples no articulations.
    void build_constraint_island(island::UnionContext&) const override {}
    void build_constraints(ConstraintBuildContext& ctx) const override;
    void post_constraint_solved(ConstraintSolvedContext& ctx) const override;
};

/// Soft limits without positive damping as explicit forces: −k·e − d·v per
/// limit, into `forces` for force springs and into `accelerations` for
/// acceleration and zero-impedance springs. A negative damping is taken as 0,
/// so a limit never feeds energy into the joint (a warning is logged once).
class BuildJointPosLimitForces final
    : public plugin_set::Plugin<BuildJointPosLimitForces, explicit_force::ExplicitForcePlugin> {
public:
    std::string_view name() const override { return "joint_limit"; }
    /// Off with `disable_limit`.
    bool is_active(const model::Model& model) const override;
    void build_explicit_forces(explicit_force::ExplicitForceContext& ctx) const override;
};

}  // namespace rararerud_core::pipeline::constraints::joint::limit

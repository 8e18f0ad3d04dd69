#pragma once

// The joint target: actuators on a joint or a floating base. Explicit-list
// actuators apply f = bias0 + gain·u − stiffness·l with damping integrated
// implicitly; implicit-list ones (force range plus damping) become one
// bounded damper row each, so the range bounds the damped force as a whole.

#include "rararerud_actuator/builder.hpp"

#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_core/pipeline/plugin_set.hpp>

#include <array>
#include <span>
#include <string_view>

namespace rararerud_actuator::builtin::targets::joint {

/// The rotation vector of the quaternion (x, y, z, w).
std::array<float, 3> rotation_vector(std::span<const float, 4> q);

class JointActuatorSpec final : public builder::ActuatorTargetSpec {
public:
    builder::TargetKind target_kind() const override;
    std::unique_ptr<rararerud_core::pipeline::constraints::plugin::ConstraintPlugin> constraint_builder() const override;
    std::unique_ptr<low::model::BuildActuatorForce> force_builder() const override;
    builder::LowActuatorBatch build_low_actuators(const builder::MatchedActuators& matched,
                                                  const rararerud_core::model::Model& model) const override;
    bool matches(const builder::Actuator& actuator) const override;
};

class JointActuatorForceBuilder final : public low::model::BuildActuatorForce {
public:
    std::unique_ptr<low::model::BuildActuatorForce> clone_box() const override {
        return std::make_unique<JointActuatorForceBuilder>();
    }
    void build_implicit_damping_forces(const low::model::ActuatorGroupView& view,
                                       rararerud_core::pipeline::implicit_damping_force::ImplicitDampingContext& ctx) const override;
    void build_explicit_forces(const low::model::ActuatorGroupView& view,
                               rararerud_core::pipeline::explicit_force::ExplicitForceContext& ctx) const override;
    void build_effective_mass_group(const low::model::ActuatorGroupView&,
                                    rararerud_core::pipeline::constraints::island::UnionContext&) const override {}
};

class JointActuatorConstraint final
    : public rararerud_core::pipeline::plugin_set::Plugin<JointActuatorConstraint,
                                                          rararerud_core::pipeline::constraints::plugin::ConstraintPlugin> {
public:
    std::string_view name() const override { return "joint_actuator"; }
    bool is_active(const rararerud_core::model::Model& model) const override;
    /// A joint row couples no articulations.
    void build_constraint_island(rararerud_core::pipeline::constraints::island::UnionContext&) const override {}
    void build_constraints(rararerud_core::pipeline::constraints::ConstraintBuildContext& ctx) const override;
    void post_constraint_solved(rararerud_core::pipeline::constraints::ConstraintSolvedContext& ctx) const override;
};

}  // namespace rararerud_actuator::builtin::targets::joint

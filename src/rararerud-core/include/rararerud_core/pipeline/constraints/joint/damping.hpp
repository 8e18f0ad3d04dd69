#pragma once

#include "rararerud_core/pipeline/implicit_damping_force.hpp"
#include "rararerud_core/pipeline/plugin_set.hpp"

namespace rararerud_core::pipeline::constraints::joint::damping {

/// Each joint's positive force damping as one single-DOF term per DOF of the
/// joint; off when the options disable damping.
class BuildJointDamping final
    : public plugin_set::Plugin<BuildJointDamping, implicit_damping_force::ImplicitDampingForcePlugin> {
public:
    std::string_view name() const override { return "joint_damping"; }
    bool is_active(const model::Model& model) const override;
    void build_implicit_damping_forces(implicit_damping_force::ImplicitDampingContext& ctx) const override;
    /// Every term touches one DOF, so nothing is coupled.
    void build_effective_mass_group(island::UnionContext&) const override {}
};

}  // namespace rararerud_core::pipeline::constraints::joint::damping

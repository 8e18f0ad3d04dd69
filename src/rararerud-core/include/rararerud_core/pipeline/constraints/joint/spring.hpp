#pragma once

#include "rararerud_core/pipeline/explicit_force.hpp"

namespace rararerud_core::pipeline::constraints::joint::spring {

/// Joint springs as explicit forces: (target − q)·stiffness on the spring's
/// DOF, as a generalized acceleration for acceleration-mode springs and as a
/// generalized force otherwise. Their damping is applied elsewhere (implicit
/// force damping or acceleration damping).
class BuildJointSpringForces final
    : public plugin_set::Plugin<BuildJointSpringForces, explicit_force::ExplicitForcePlugin> {
public:
    std::string_view name() const override { return "joint_spring_damper"; }
    bool is_active(const model::Model&) const override { return true; }
    void build_explicit_forces(explicit_force::ExplicitForceContext& ctx) const override;
};

}  // namespace rararerud_core::pipeline::constraints::joint::spring

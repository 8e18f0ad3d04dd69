#pragma once

// The two plug-ins through which every step reaches the actuators: each
// hands every target kind's explicit list to the kind's force builder.

#include <rararerud_core/pipeline/explicit_force.hpp>
#include <rararerud_core/pipeline/implicit_damping_force.hpp>
#include <rararerud_core/pipeline/plugin_set.hpp>

#include <string_view>

namespace rararerud_actuator::low::pipeline {

namespace core_pipeline = rararerud_core::pipeline;

class BuildExplicitActuatorForces final
    : public core_pipeline::plugin_set::Plugin<BuildExplicitActuatorForces,
                                               core_pipeline::explicit_force::ExplicitForcePlugin> {
public:
    std::string_view name() const override { return "actuator_explicit_force"; }
    bool is_active(const rararerud_core::model::Model& model) const override;
    void build_explicit_forces(core_pipeline::explicit_force::ExplicitForceContext& ctx) const override;
};

/// A group whose kind has no force builder is warned about once per
/// process, not every step.
class BuildImplicitActuatorDamping final
    : public core_pipeline::plugin_set::Plugin<BuildImplicitActuatorDamping,
                                               core_pipeline::implicit_damping_force::ImplicitDampingForcePlugin> {
public:
    std::string_view name() const override { return "actuator_damping"; }
    bool is_active(const rararerud_core::model::Model& model) const override;
    void build_implicit_damping_forces(core_pipeline::implicit_damping_force::ImplicitDampingContext& ctx) const override;
    void build_effective_mass_group(core_pipeline::constraints::island::UnionContext& ctx) const override;
};

}  // namespace rararerud_actuator::low::pipeline

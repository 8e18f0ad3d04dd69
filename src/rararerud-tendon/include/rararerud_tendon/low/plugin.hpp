#pragma once

// The tendon stage and plug-ins: lengths and velocities once per step, then
// spring forces, implicit dampers, and limit and friction-loss rows.

#include <rararerud_core/graph/step_context.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_core/pipeline/constraints/plugin.hpp>
#include <rararerud_core/pipeline/explicit_force.hpp>
#include <rararerud_core/pipeline/implicit_damping_force.hpp>
#include <rararerud_core/pipeline/plugin_set.hpp>

#include <string_view>

namespace rararerud_tendon::low::plugin {

namespace core_pipeline = rararerud_core::pipeline;

/// Reads model `TendonModel`, world `DofKinematics`; writes world
/// `TendonKinematics` (docs/step.md).
struct UpdateTendonKinematics {
    void run(rararerud_core::graph::StepContext ctx) const;
};

/// Adds the tendon springs, and the limit springs outside their range
/// unless limits are disabled, to the explicit forces.
class BuildTendonSpringForce final
    : public core_pipeline::plugin_set::Plugin<BuildTendonSpringForce, core_pipeline::explicit_force::ExplicitForcePlugin> {
public:
    std::string_view name() const override { return "tendon"; }
    bool is_active(const rararerud_core::model::Model&) const override { return true; }
    void build_explicit_forces(core_pipeline::explicit_force::ExplicitForceContext& ctx) const override;
};

/// Adds the tendon dampers to the implicit damping and joins each damper's
/// DOFs into one mass group; off when damping is disabled.
class BuildTendonDamper final
    : public core_pipeline::plugin_set::Plugin<BuildTendonDamper,
                                               core_pipeline::implicit_damping_force::ImplicitDampingForcePlugin> {
public:
    bool is_active(const rararerud_core::model::Model& model) const override;
    void build_implicit_damping_forces(core_pipeline::implicit_damping_force::ImplicitDampingContext& ctx) const override;
    void build_effective_mass_group(core_pipeline::constraints::island::UnionContext& ctx) const override;
};

/// Pushes a row for each tendon limit its length has left and for each
/// friction loss, and keeps their impulses to warm-start the next step.
class BuildTendonConstraints final
    : public core_pipeline::plugin_set::Plugin<BuildTendonConstraints, core_pipeline::constraints::plugin::ConstraintPlugin> {
public:
    std::string_view name() const override { return "tendon"; }
    /// Off only when both limits and friction loss are disabled.
    bool is_active(const rararerud_core::model::Model& model) const override;
    /// Joins the DOFs of each row's tendon into one island.
    void build_constraint_island(core_pipeline::constraints::island::UnionContext& ctx) const override;
    void build_constraints(core_pipeline::constraints::ConstraintBuildContext& ctx) const override;
    void post_constraint_solved(core_pipeline::constraints::ConstraintSolvedContext& ctx) const override;
};

}  // namespace rararerud_tendon::low::plugin

/*
 * Lets actuators pull on tendons. The spec is the entry point: the model builder asks it which
 * actuators it takes, then for their low-level form, the force builder and the constraint plug-in.
 * The model builder then sorts the low-level actuators into two lists: the explicit one is handed
 * to the force builder, while the implicit one is served by constraint rows whose impulses stay
 * with the world from step to step.
 */
#pragma once

// The tendon target: an actuator's scalar force acts along a tendon's
// length and its nodes share it out to their joints. Force-limited damped
// actuators become one bounded damper row each.

#include "rararerud_actuator/builder.hpp"

#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_core/pipeline/plugin_set.hpp>

#include <cstddef>
#include <string_view>
#include <vector>

namespace rararerud_actuator::builtin::targets::tendon {

/// Warm-start impulses of the rows, one per implicit tendon actuator (world).
struct TendonActuatorConstraintData {
    std::vector<float> impulses;
};

/// Gives every world its `TendonActuatorConstraintData` (a model component).
struct TendonActuatorSupportModule {
    // Counts implicit actuators only, so a force range alone is not enough: with Kv damping,
    // is_implicit also wants a damping above 1e-6.
    std::size_t num_implicit = 0;
    rararerud_core::plugin::DataPlugins on_require_data_plugins() const;
};

class TendonActuatorSpec final : public builder::ActuatorTargetSpec {
public:
    builder::TargetKind target_kind() const override;
    std::vector<rararerud_hl::tsd2model::PluginDep> deps() const override;
    std::unique_ptr<rararerud_core::pipeline::constraints::plugin::ConstraintPlugin> constraint_builder() const override;
    std::unique_ptr<low::model::BuildActuatorForce> force_builder() const override;
    // The batch needs one range per entry of matched.indices, in the same order, because the model
    // builder looks them up by position.
    builder::LowActuatorBatch build_low_actuators(const builder::MatchedActuators& matched,
                                                  const rararerud_core::model::Model& model) const override;
    // Must not accept an actuator that another registered spec accepts; the model builder refuses
    // double matches.
    bool matches(const builder::Actuator& actuator) const override;
};

class TendonActuatorForceBuilder final : public low::model::BuildActuatorForce {
public:
    // The class has no fields, so a new object is a full copy; ForceBuilderBox relies on this when
    // it is copied.
    std::unique_ptr<low::model::BuildActuatorForce> clone_box() const override {
        return std::make_unique<TendonActuatorForceBuilder>();
    }
    void build_implicit_damping_forces(const low::model::ActuatorGroupView& view,
                                       rararerud_core::pipeline::implicit_damping_force::ImplicitDampingContext& ctx) const override;
    void build_explicit_forces(const low::model::ActuatorGroupView& view,
                               rararerud_core::pipeline::explicit_force::ExplicitForceContext& ctx) const override;
    void build_effective_mass_group(const low::model::ActuatorGroupView& view,
                                    rararerud_core::pipeline::constraints::island::UnionContext& ctx) const override;
};

class TendonActuatorConstraint final
    : public rararerud_core::pipeline::plugin_set::Plugin<TendonActuatorConstraint,
                                                          rararerud_core::pipeline::constraints::plugin::ConstraintPlugin> {
public:
    std::string_view name() const override { return "tendon_actuator"; }
    bool is_active(const rararerud_core::model::Model& model) const override;
    void build_constraint_island(rararerud_core::pipeline::constraints::island::UnionContext& ctx) const override;
    void build_constraints(rararerud_core::pipeline::constraints::ConstraintBuildContext& ctx) const override;
    void post_constraint_solved(rararerud_core::pipeline::constraints::ConstraintSolvedContext& ctx) const override;
};

}  // namespace rararerud_actuator::builtin::targets::tendon

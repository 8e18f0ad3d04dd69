/*
 * Drives tendons with actuators by spreading one scalar force over the DOFs of the tendon's nodes,
 * each scaled by node weight and gear. The build step resolves tendon names, refuses combinations
 * the step code cannot handle, and counts force-limited damped actuators so that a support module
 * can allocate one impulse per row. In a step, control and spring forces are added explicitly,
 * while damping goes either to the implicit damping builder or into a bounded constraint row. DOFs
 * coupled by a tendon are first united into mass groups and constraint islands. Solved impulses
 * return to TendonActuatorConstraintData.
 */
#include "rararerud_actuator/builtin/targets/tendon.hpp"

#include "rararerud_actuator/low/data.hpp"

#include <rararerud_core/pipeline/constraints/buffer.hpp>
#include <rararerud_hl/refuse.hpp>
#include <rararerud_tendon/builder.hpp>
#include <rararerud_tendon/low/data.hpp>
#include <rararerud_tendon/low/model.hpp>
#include <rararerud_tendon/model.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <ranges>

namespace rararerud_actuator::builtin::targets::tendon {

namespace {

namespace tsd = tarquen_scene_descriptor::actuator;
namespace check = vorrik_utils::check;
using low::model::LowActuatorInfo;
using low::model::LowActuatorMutableParams;
using rararerud_tendon::low::model::DofTendon;
using rararerud_tendon::low::model::TendonModel;

using rararerud_hl::error::refuse;

/// The actuator's direction: (velocity DOF, weight · gear) per node.
auto entries_of(const DofTendon& tendon, float gear) {
    // The view is lazy and does not copy the nodes, so the tendon must outlive it. The gear is
    // captured by value because the parameter is gone once this returns.
    return tendon.nodes | std::views::transform([gear](const auto& n) {
               return std::pair<std::uint64_t, float>{n.dof_vel_index, n.weight * gear};
           });
}

// Gives the same DOFs as entries_of without weights, for the union steps, which need only to know
// what is coupled.
auto dofs_of(const DofTendon& tendon) {
    return tendon.nodes | std::views::transform([](const auto& n) { return n.dof_vel_index; });
}

// For a tendon actuator, target_index is an index into dof_tendons, as set in build_low_actuators.
const DofTendon& tendon_of(const rararerud_core::model::Model& model, const LowActuatorInfo& info) {
    return check::at(model.components().get<TendonModel>().dof_tendons, info.target_index);
}

// May return null when the model has no tendon actuators. is_active tests for that, and the
// constraint's other methods dereference the result without a test of their own.
const low::model::ActuatorGroup* implicit_group(const rararerud_core::model::Model& model) {
    return model.components().get<low::model::LowActuatorModel>().group(vorrik_utils::type_key<TendonActuatorSpec>());
}

}  // namespace

rararerud_core::plugin::DataPlugins TendonActuatorSupportModule::on_require_data_plugins() const {
    rararerud_core::plugin::DataPlugins out;
    // Starts with zero impulses, one per implicit actuator counted at build time. With a count of
    // zero the component still exists and holds an empty vector.
    out.push_back(rararerud_core::anyset::make_boxed<rararerud_core::data::AnyData>(
        TendonActuatorConstraintData{std::vector<float>(num_implicit, 0.0f)}));
    return out;
}

builder::TargetKind TendonActuatorSpec::target_kind() const { return vorrik_utils::type_key<TendonActuatorSpec>(); }

std::vector<rararerud_hl::tsd2model::PluginDep> TendonActuatorSpec::deps() const {
    // The tendon builder has to run first, because build_low_actuators reads both the name table
    // and the low tendon model.
    return {rararerud_hl::tsd2model::dep_on<rararerud_tendon::builder::TendonModelBuilder>()};
}

std::unique_ptr<rararerud_core::pipeline::constraints::plugin::ConstraintPlugin> TendonActuatorSpec::constraint_builder() const {
    return std::make_unique<TendonActuatorConstraint>();
}

std::unique_ptr<low::model::BuildActuatorForce> TendonActuatorSpec::force_builder() const {
    return std::make_unique<TendonActuatorForceBuilder>();
}

bool TendonActuatorSpec::matches(const builder::Actuator& actuator) const {
    return std::holds_alternative<tsd::ActuatorTarget::Tendon>(actuator.target.value) &&
           !std::holds_alternative<tsd::ActuatorType::Adhesion>(actuator.actuator_type.value);
}

builder::LowActuatorBatch TendonActuatorSpec::build_low_actuators(const builder::MatchedActuators& matched,
                                                                  const rararerud_core::model::Model& model) const {
    const auto* names = model.components().find<rararerud_tendon::model::ApparentTendonModel>();
    if (names == nullptr) refuse("BuiltinActuators: ApparentTendonModel not found for tendon actuator build");
    const auto& tendons = model.components().get<TendonModel>();
    builder::LowActuatorBatch out;
    std::size_t num_implicit = 0;
    for (const std::uint64_t index : matched.indices) {
        const tsd::Actuator& actuator = matched.actuators[index];
        const std::string& target = std::get<tsd::ActuatorTarget::Tendon>(actuator.target.value).value;
        if (const auto* position = std::get_if<tsd::ActuatorType::Position>(&actuator.actuator_type.value);
            position != nullptr && position->value.damping_type == tsd::DampingType::Dampratio) {
            // Ratio damping needs a mass to turn the ratio into a coefficient. No mass index is
            // stored for tendons, and the step code uses p.damping directly as the coefficient.
            refuse(fmt::format("Position actuator {} with dampratio cannot be attached to tendon {} yet",
                               actuator.name.value_or("<unnamed>"), target));
        }
        const auto found = names->name_to_index.find(target);
        // The iterator is dereferenced next, so refuse must not return here.
        if (found == names->name_to_index.end()) refuse("invalid tendon name");
        const std::uint64_t t = found->second;
        auto params = low::model::get_low_actuator_params(actuator, 0);
        if (builder::is_implicit(params.damping_type, params.params)) {
            // A damper row along a direction the row buffer drops would fail every step.
            const float g = params.params.gear[0];
            const auto& nodes = tendons.dof_tendons.at(t).nodes;
            // The product is tested, not each factor: weight 0.01 with gear 0.005 gives 5e-5 and
            // is refused. A tendon without nodes is refused as well, since none_of is true for an
            // empty list.
            if (std::none_of(nodes.begin(), nodes.end(), [g](const auto& n) { return std::fabs(n.weight * g) > 1e-4f; })) {
                refuse(fmt::format("Actuator {} on tendon '{}': a force-limited damped actuator needs a gear and a joint "
                                   "weight whose product is above 1e-4",
                                   actuator.name.value_or("<unnamed>"), target));
            }
            // This count sets the length of the impulse array, so it has to match the number of
            // rows that build_constraints pushes.
            ++num_implicit;
        }
        const std::uint64_t n = out.actuators.size();
        out.actuators.push_back({std::nullopt, params.damping_type, t, index, params.params});
        // A tendon actuator yields exactly one low actuator, so its range has length one.
        out.ranges.emplace_back(n, n + 1);
    }
    // The count is captured by value because the callback can run after this function has
    // returned.
    out.modules.push_back([num_implicit](rararerud_core::model::Model& m) {
        m.add_module(TendonActuatorSupportModule{num_implicit});
    });
    return out;
}

void TendonActuatorForceBuilder::build_explicit_forces(const low::model::ActuatorGroupView& view,
                                                       rararerud_core::pipeline::explicit_force::ExplicitForceContext& ctx) const {
    const auto& params = low::model::params_of(ctx.model, ctx.data).params;
    const auto& data = ctx.data.components.get<low::data::ActuatorData>();
    const auto& length = ctx.data.components.get<rararerud_tendon::low::data::TendonKinematics>().length;
    for (const std::uint64_t j : view.indices) {
        const LowActuatorInfo& info = check::at(view.actuators, j);
        const LowActuatorMutableParams& p = check::at(params, j);
        // The length comes from the tendon kinematics, which must be up to date by now. The gear
        // is not part of the spring term; it only scales the force on the DOFs below.
        float f = p.bias0 + p.gain * low::data::actuator_input(info, p, data) - p.stiffness * check::at(length, info.target_index);
        // Limits the scalar tendon force, before weight and gear spread it over the DOFs.
        if (p.forcerange) f = low::model::clamp_to(f, *p.forcerange);
        for (const auto& [dof, w] : entries_of(tendon_of(ctx.model, info), p.gear[0])) check::at(ctx.forces, dof) += w * f;
    }
}

void TendonActuatorForceBuilder::build_implicit_damping_forces(
    const low::model::ActuatorGroupView& view,
    rararerud_core::pipeline::implicit_damping_force::ImplicitDampingContext& ctx) const {
    const auto& params = low::model::params_of(ctx.model, ctx.data).params;
    for (const std::uint64_t j : view.indices) {
        const LowActuatorInfo& info = check::at(view.actuators, j);
        const LowActuatorMutableParams& p = check::at(params, j);
        // Negligible damping adds nothing worth coupling the DOFs for in the builder.
        if (p.damping < 1e-6f) continue;
        ctx.builder.add(entries_of(tendon_of(ctx.model, info), p.gear[0]), p.damping);
    }
}

// Damping along a tendon links the velocities of all its nodes, so their DOFs have to share one
// mass group. Actuators with no damping are united too.
void TendonActuatorForceBuilder::build_effective_mass_group(const low::model::ActuatorGroupView& view,
                                                            rararerud_core::pipeline::constraints::island::UnionContext& ctx) const {
    for (const std::uint64_t j : view.indices) {
        ctx.unite_dof_mass_group(dofs_of(tendon_of(ctx.model, check::at(view.actuators, j))));
    }
}

bool TendonActuatorConstraint::is_active(const rararerud_core::model::Model& model) const {
    // Tested first so that a model without tendons is inactive before anything else is looked up.
    if (!model.components().contains<TendonModel>()) return false;
    if (!model.components().get<low::model::LowActuatorModel>().enabled) return false;
    const auto* group = implicit_group(model);
    return group != nullptr && !group->implicit_indices.empty();
}

void TendonActuatorConstraint::build_constraint_island(rararerud_core::pipeline::constraints::island::UnionContext& ctx) const {
    const auto& low = ctx.model.components().get<low::model::LowActuatorModel>();
    for (const std::uint64_t j : implicit_group(ctx.model)->implicit_indices) {
        // The row pushed later touches all these DOFs at once, so they must lie in one island.
        // This walks the same implicit list as build_constraints.
        ctx.unite_dof_constraint(dofs_of(tendon_of(ctx.model, check::at(low.actuators, j))));
    }
}

void TendonActuatorConstraint::build_constraints(rararerud_core::pipeline::constraints::ConstraintBuildContext& ctx) const {
    const auto& low = ctx.model.components().get<low::model::LowActuatorModel>();
    const auto& implicit = implicit_group(ctx.model)->implicit_indices;
    const auto& params = low::model::params_of(ctx.model, ctx.data).params;
    const auto& data = ctx.data.components.get<low::data::ActuatorData>();
    const auto& length = ctx.data.components.get<rararerud_tendon::low::data::TendonKinematics>().length;
    const auto& impulses = ctx.data.components.get<TendonActuatorConstraintData>().impulses;
    const float dt = ctx.dt;
    const std::size_t count = std::min(implicit.size(), impulses.size());
    // Index i selects both the implicit actuator and its stored impulse, so the order of
    // implicit_indices must stay the same between steps.
    for (std::size_t i = 0; i < count; ++i) {
        const LowActuatorInfo& info = check::at(low.actuators, implicit[i]);
        const LowActuatorMutableParams& p = check::at(params, implicit[i]);
        if (!p.forcerange) vorrik_utils::panic("Unilateral tendon actuator must have force range");
        // Control minus spring force, without damping, which enters through the row's two terms
        // below.
        const float x = p.gain * low::data::actuator_input(info, p, data) - p.stiffness * check::at(length, info.target_index);
        const float d = std::max(p.damping, 1e-6f);
        rararerud_core::pipeline::constraints::buffer::UnilateralForceParams row;
        row.inv_eff_mass_add = 1.0f / (dt * d);
        // With dt = 0.005, d = 4 and x = 5, the bias is -1.25 and the added inverse mass is 50. At
        // zero velocity the impulse is then 1.25 / 50 = 0.025, which equals dt * x.
        row.velocity_bias = -x / d;
        // Turns the force limits into impulse limits for one step.
        row.lambda_lower_bound = p.forcerange->lower * dt;
        row.lambda_upper_bound = p.forcerange->upper * dt;
        if (!ctx.unilateral.push(entries_of(tendon_of(ctx.model, info), p.gear[0]), row, impulses[i]).pushed) {
            vorrik_utils::panic("Failed to push tendon implicit actuator constraint");
        }
    }
}

void TendonActuatorConstraint::post_constraint_solved(rararerud_core::pipeline::constraints::ConstraintSolvedContext& ctx) const {
    low::data::store_row_impulses(ctx, ctx.data.components.get_mut<TendonActuatorConstraintData>().impulses);
}

}  // namespace rararerud_actuator::builtin::targets::tendon

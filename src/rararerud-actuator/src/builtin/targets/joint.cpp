/*
 * Turns actuators aimed at joints and floating bases into low actuators, and those into forces on
 * velocity DOFs. At build time the spec resolves names, caches a mass matrix index for ratio
 * damping and refuses gears that cannot form a row. During a step the force builder adds control
 * and spring forces explicitly and passes damping to the implicit damping builder, while the
 * constraint pushes one bounded row per entry of the group's implicit list. Both paths share the
 * helpers for length, damping and gear direction, so a change there alters both. Row impulses are
 * kept in ActuatorData, one slot per row.
 */
#include "rararerud_actuator/builtin/targets/joint.hpp"

#include "rararerud_actuator/low/data.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_core/pipeline/constraints/buffer.hpp>
#include <rararerud_core/pipeline/inertia_force.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/refuse.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace rararerud_actuator::builtin::targets::joint {

namespace {

namespace tsd = tarquen_scene_descriptor::actuator;
namespace check = vorrik_utils::check;
using builder::LowActuator;
using low::model::DampingType;
using low::model::LowActuatorInfo;
using low::model::LowActuatorMutableParams;
using rararerud_core::model::joint::LowJoint;
using rararerud_core::model::scene::LowPhyScene;

using rararerud_hl::error::refuse;

/// Up to three (velocity DOF, gear) entries of one actuator on its joint.
struct GearEntries {
    std::array<std::pair<std::uint64_t, float>, 3> entries{};
    std::size_t count = 0;

    // The span points into this object, so the GearEntries must outlive every use of the view.
    std::span<const std::pair<std::uint64_t, float>> view() const { return {entries.data(), count}; }
};

// Pairs gear k with the k-th velocity DOF of the joint. With dof_vel_index 7, a one-DOF joint
// gives (7, gear[0]) and a three-DOF joint also gives entries for 8 and 9. The array holds three
// entries, so num_dof() must not exceed three.
GearEntries gear_entries(const LowJoint& joint, const LowActuatorMutableParams& p) {
    GearEntries out;
    out.count = joint.num_dof();
    for (std::size_t k = 0; k < out.count; ++k) out.entries[k] = {joint.dof_vel_index + k, p.gear[k]};
    return out;
}

LowActuator with_joint_mass_inertia_index(low::model::LowActuatorParams params, const rararerud_core::model::Model& model,
                                          std::uint64_t joint_index) {
    LowActuator out{std::nullopt, params.damping_type, joint_index, 0, params.params};
    // Only ratio damping reads the joint's mass; for other damping types the index stays empty.
    if (params.damping_type != DampingType::Dampratio) return out;
    const auto& scene = model.components().get<LowPhyScene>();
    const LowJoint& joint = scene.joint_at(joint_index);
    const auto& arts = scene.articulations;
    const auto& art = check::at(arts.articulations, check::at(arts.link_to_articulation, joint.link));
    // Picks the joint's first diagonal entry in a dense num_dof by num_dof block. With offset 10,
    // six DOFs and local DOF 2, the index is 10 + 2 * 7 = 24.
    out.mass_inertia_index = art.mass_matrix_offset + (joint.dof_vel_index - art.dof_start) * (art.num_dof + 1);
    return out;
}

/// A force-limited damped actuator becomes a row along its gear; a gear
/// with no component above the row threshold would fail every step.
void refuse_zero_gear_row(const tsd::Actuator& actuator, const LowActuator& low, const LowJoint& joint,
                          std::string_view target) {
    if (!builder::is_implicit(low.damping_type, low.params)) return;
    for (std::size_t k = 0; k < joint.num_dof(); ++k) {
        // One usable component is enough, and its sign does not matter.
        if (std::fabs(low.params.gear[k]) > 1e-4f) return;
    }
    refuse(fmt::format("Actuator {} on {}: a force-limited damped actuator needs a gear component above 1e-4",
                       vorrik_utils::format::optional(actuator.name, vorrik_utils::format::quoted), target));
}

// The actuator length is the gear-weighted sum of the joint's position. It is the quantity that
// stiffness acts on, in both the explicit force and the constraint row.
float length_of(const LowJoint& joint, const LowActuatorMutableParams& p, std::span<const float> pos) {
    const std::uint64_t q = joint.dof_pos_index;
    switch (joint.kind) {
        case rararerud_core::model::joint::kBall: {
            // Checks the last of the four quaternion components, because the span built next from
            // the raw pointer has no check of its own.
            check::at(pos, q + 3);
            const auto r = rotation_vector(std::span<const float, 4>(pos.data() + q, 4));
            return p.gear[0] * r[0] + p.gear[1] * r[1] + p.gear[2] * r[2];
        }
        case rararerud_core::model::joint::kTranslation:
            return p.gear[0] * check::at(pos, q) + p.gear[1] * check::at(pos, q + 1) + p.gear[2] * check::at(pos, q + 2);
        default:
            return p.gear[0] * check::at(pos, q);
    }
}

// Returns the damping coefficient. For Kv it is the parameter itself; otherwise the parameter is a
// ratio, and the coefficient is worked out from the current mass matrix, which must already be
// filled in when this runs.
float damping_of(const LowActuatorInfo& info, const LowActuatorMutableParams& p,
                 const rararerud_core::data::InstanceState& state) {
    if (info.damping_type == DampingType::Kv) return p.damping;
    if (!info.mass_inertia_index) vorrik_utils::panic("joint dampratio actuator must have a cached mass inertia index");
    const float g = p.gear[0];
    if (!std::isfinite(g) || g == 0.0f) vorrik_utils::panic("ratio damping requires non-zero finite gear");
    const float k = p.stiffness;
    if (!std::isfinite(k) || k < 0.0f) vorrik_utils::panic("ratio damping requires non-negative finite stiffness");
    const auto& inertia = state.components.get<rararerud_core::pipeline::inertia_force::InertiaMatrixBiasForce>();
    const float m = check::at(inertia.mass_matrix, *info.mass_inertia_index);
    if (!std::isfinite(m) || m < 0.0f) vorrik_utils::panic("ratio damping requires non-negative finite joint mass");
    // Critical damping scaled by the ratio. Seen along the actuator length, the joint mass is m /
    // g^2. With ratio 1, m = 2, k = 50 and g = 2 this gives 2 * sqrt(25) = 10. Zero mass or zero
    // stiffness gives zero damping.
    return 2.0f * p.damping * std::sqrt(m * k / (g * g));
}

}  // namespace

// Converts a quaternion stored as x, y, z, w into axis times angle. The scale of the quaternion
// cancels out, so slight drift from unit length does no harm. For example, (0, 0, 0.7071, 0.7071)
// gives about (0, 0, 1.5708).
std::array<float, 3> rotation_vector(std::span<const float, 4> q) {
    // q and -q are the same rotation; taking the one with w >= 0 keeps the angle within pi.
    const float sign = q[3] < 0.0f ? -1.0f : 1.0f;
    const float x = sign * q[0], y = sign * q[1], z = sign * q[2], w = sign * q[3];
    const float s2 = x * x + y * y + z * z;
    // Avoids dividing by zero for the identity rotation. Written as a negated comparison, it also
    // catches a NaN vector part.
    if (!(s2 > 0.0f)) return {0.0f, 0.0f, 0.0f};
    const float s = std::sqrt(s2);
    const float scale = 2.0f * std::atan2(s, std::fabs(w)) / s;
    return {x * scale, y * scale, z * scale};
}

builder::TargetKind JointActuatorSpec::target_kind() const { return low::model::joint_target_kind(); }

std::unique_ptr<rararerud_core::pipeline::constraints::plugin::ConstraintPlugin> JointActuatorSpec::constraint_builder() const {
    return std::make_unique<JointActuatorConstraint>();
}

std::unique_ptr<low::model::BuildActuatorForce> JointActuatorSpec::force_builder() const {
    return std::make_unique<JointActuatorForceBuilder>();
}

bool JointActuatorSpec::matches(const builder::Actuator& actuator) const {
    const auto& target = actuator.target.value;
    const bool joint_target = std::holds_alternative<tsd::ActuatorTarget::Joint>(target) ||
                              std::holds_alternative<tsd::ActuatorTarget::FloatingBase>(target);
    // Adhesion actuators are left out whatever their target.
    return joint_target && !std::holds_alternative<tsd::ActuatorType::Adhesion>(actuator.actuator_type.value);
}

builder::LowActuatorBatch JointActuatorSpec::build_low_actuators(const builder::MatchedActuators& matched,
                                                                 const rararerud_core::model::Model& model) const {
    const auto& apparent = model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& scene = model.components().get<LowPhyScene>();
    builder::LowActuatorBatch out;
    const auto append = [&](const tsd::Actuator& actuator, std::size_t gear_offset, std::uint64_t joint,
                            std::string_view target) {
        LowActuator low =
            with_joint_mass_inertia_index(low::model::get_low_actuator_params(actuator, gear_offset), model, joint);
        refuse_zero_gear_row(actuator, low, scene.joint_at(joint), target);
        out.actuators.push_back(std::move(low));
    };
    // Each matched actuator adds one range, in the order of matched.indices, even if it yields
    // several low actuators or none.
    for (const std::uint64_t index : matched.indices) {
        const tsd::Actuator& actuator = matched.actuators[index];
        const std::uint64_t start = out.actuators.size();
        if (const auto* joint = std::get_if<tsd::ActuatorTarget::Joint>(&actuator.target.value)) {
            const auto found = apparent.joint_names.find(joint->value);
            // The code after this check dereferences the iterator, so it relies on refuse not
            // returning.
            if (found == apparent.joint_names.end()) {
                refuse(fmt::format("Joint name: '{}' not found in the model", joint->value));
            }
            append(actuator, 0, apparent.joints.at(found->second).low_joint, fmt::format("joint '{}'", joint->value));
        } else if (const auto* base = std::get_if<tsd::ActuatorTarget::FloatingBase>(&actuator.target.value)) {
            const auto found = apparent.floating_base_names.find(base->value);
            if (found == apparent.floating_base_names.end()) refuse("invalid floatingbase name");
            // A floating base spans two consecutive low joints: k takes gears 0 to 2 and k + 1
            // takes gears 3 to 5.
            const std::uint64_t k = apparent.floating_bases.at(found->second).low_joint;
            const auto& g = actuator.gear;
            const std::string target = fmt::format("floating base '{}'", base->value);
            if (g[0] > 1e-4f || g[1] > 1e-4f || g[2] > 1e-4f) append(actuator, 0, k, target);
            if (g[3] > 1e-4f || g[4] > 1e-4f || g[5] > 1e-4f) append(actuator, 3, k + 1, target);
        } else {
            vorrik_utils::panic("internal error: entered unreachable code");
        }
        // The range is half-open. If four low actuators exist already and a base adds two, it is
        // (4, 6); if nothing was added, both ends are equal.
        out.ranges.emplace_back(start, out.actuators.size());
    }
    return out;
}

void JointActuatorForceBuilder::build_explicit_forces(const low::model::ActuatorGroupView& view,
                                                      rararerud_core::pipeline::explicit_force::ExplicitForceContext& ctx) const {
    const auto& scene = ctx.model.components().get<LowPhyScene>();
    const auto& params = low::model::params_of(ctx.model, ctx.data).params;
    const auto& data = ctx.data.components.get<low::data::ActuatorData>();
    const auto& dofs = ctx.data.components.get<rararerud_core::data::kinematics::DofKinematics>();
    for (const std::uint64_t i : view.indices) {
        const LowActuatorInfo& info = check::at(view.actuators, i);
        const LowActuatorMutableParams& p = check::at(params, i);
        const LowJoint& joint = scene.joint_at(info.target_index);
        const float u = low::data::actuator_input(info, p, data);
        // Damping is absent here on purpose, as it goes through the implicit path.
        float f = p.bias0 + p.gain * u - p.stiffness * length_of(joint, p, dofs.pos);
        // The limit applies to the scalar force before gearing. A force of 5 limited to 3 with
        // gear 2 puts 6 on the DOF.
        if (p.forcerange) f = low::model::clamp_to(f, *p.forcerange);
        // Kept in a local because the view points into it; before C++23, a range-for over the view
        // of a temporary would dangle.
        const GearEntries entries = gear_entries(joint, p);
        // Adds to the entry, since several actuators may drive the same DOF.
        for (const auto& [dof, gear] : entries.view()) check::at(ctx.forces, dof) += gear * f;
    }
}

void JointActuatorForceBuilder::build_implicit_damping_forces(
    const low::model::ActuatorGroupView& view,
    rararerud_core::pipeline::implicit_damping_force::ImplicitDampingContext& ctx) const {
    const auto& scene = ctx.model.components().get<LowPhyScene>();
    const auto& params = low::model::params_of(ctx.model, ctx.data).params;
    for (const std::uint64_t i : view.indices) {
        const LowActuatorInfo& info = check::at(view.actuators, i);
        const LowActuatorMutableParams& p = check::at(params, i);
        const float kv = damping_of(info, p, ctx.data);
        if (kv < 1e-6f) continue;
        ctx.builder.add(gear_entries(scene.joint_at(info.target_index), p).view(), kv);
    }
}

bool JointActuatorConstraint::is_active(const rararerud_core::model::Model& model) const {
    return model.components().get<low::model::LowActuatorModel>().enabled;
}

void JointActuatorConstraint::build_constraints(rararerud_core::pipeline::constraints::ConstraintBuildContext& ctx) const {
    const auto& low = ctx.model.components().get<low::model::LowActuatorModel>();
    const auto* group = low.group(low::model::joint_target_kind());
    // Without joint actuators there is no group, and is_active does not test for that.
    if (group == nullptr) return;
    const auto& scene = ctx.model.components().get<LowPhyScene>();
    const auto& params = low::model::params_of(ctx.model, ctx.data).params;
    const auto& dofs = ctx.data.components.get<rararerud_core::data::kinematics::DofKinematics>();
    const auto& data = ctx.data.components.get<low::data::ActuatorData>();
    const float h = ctx.dt;
    const std::size_t count = std::min(data.implicit_forces.size(), group->implicit_indices.size());
    for (std::size_t g = 0; g < count; ++g) {
        const std::uint64_t i = group->implicit_indices[g];
        const LowActuatorInfo& info = check::at(low.actuators, i);
        const LowActuatorMutableParams& p = check::at(params, i);
        const LowJoint& joint = scene.joint_at(info.target_index);
        const float u = low::data::actuator_input(info, p, data);
        const float l = length_of(joint, p, dofs.pos);
        // The floor keeps the two divisions by d below finite when damping is zero.
        const float d = std::max(damping_of(info, p, ctx.data), 1e-6f);
        if (!p.forcerange) vorrik_utils::panic("Unilateral joint actuator must have force range");
        rararerud_core::pipeline::constraints::buffer::UnilateralForceParams row;
        row.bounciness = 0.0f;
        row.inv_eff_mass_scale = 1.0f;
        // With v + velocity_bias + lambda * inv_eff_mass_add = 0, the impulse is lambda = h *
        // (gain * u - stiffness * l - d * v), so damping acts on the solved velocity. For h = 0.01
        // and d = 2 the term is 50.
        row.inv_eff_mass_add = 1.0f / (h * d);
        row.velocity_bias = (p.stiffness * l - p.gain * u) / d;
        // Rows work in impulses, so force limits are multiplied by the step: 100 at h = 0.01
        // becomes 1.
        row.lambda_lower_bound = h * p.forcerange->lower;
        row.lambda_upper_bound = h * p.forcerange->upper;
        // Slot g of implicit_forces belongs to entry g of implicit_indices. Skipping a row would
        // shift later impulses against their slots, so a failed push panics.
        if (!ctx.unilateral.push(gear_entries(joint, p).view(), row, data.implicit_forces[g]).pushed) {
            vorrik_utils::panic("Failed to push joint implicit actuator constraint");
        }
    }
}

void JointActuatorConstraint::post_constraint_solved(rararerud_core::pipeline::constraints::ConstraintSolvedContext& ctx) const {
    // Writes the solved impulses back to the array that build_constraints reads when it pushes its
    // rows.
    low::data::store_row_impulses(ctx, ctx.data.components.get_mut<low::data::ActuatorData>().implicit_forces);
}

}  // namespace rararerud_actuator::builtin::targets::joint

namespace rararerud_actuator::low::model {

// This key names the joint group: target_kind returns it and build_constraints looks the group up
// by it, so both must go on using this one function.
TargetKind joint_target_kind() { return vorrik_utils::type_key<builtin::targets::joint::JointActuatorSpec>(); }

}  // namespace rararerud_actuator::low::model

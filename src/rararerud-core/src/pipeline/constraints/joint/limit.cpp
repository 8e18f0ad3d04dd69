/*
 * Enforces joint limits for single DOFs and for the rotation angle of ball joints.
 * `is_constraint_limit` sorts the limits into two groups: hard, damped or notably impedance-shaped
 * ones become one-sided solver rows, the others become explicit spring forces or accelerations.
 * Each limit on the row side has a slot with an active flag and an impulse, which starts the next
 * solve and is refilled from the solved rows in the order they were pushed. The same option
 * switches off both plug-ins.
 */
#include "rararerud_core/pipeline/constraints/joint/limit.hpp"

#include "rararerud_core/index_error.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/constraints/force.hpp"

#include "solved_impulses.hpp"

#include "vorrik_log/log.hpp"
#include "vorrik_utils/check.hpp"
#include "vorrik_utils/error.hpp"
#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

namespace rararerud_core::pipeline::constraints::joint::limit {

namespace check = vorrik_utils::check;

namespace {

using tarquen_scene_descriptor::force::StiffnessDamping;

constexpr float kInf = std::numeric_limits<float>::infinity();
/// Violations smaller than this get no row.
constexpr float kMinViolation = 1e-8f;

bool is_hard(const ConstraintForceModel& force) {
    return std::holds_alternative<ConstraintForceModel::Hard>(force.value);
}

/// Stiffness and damping of a spring model (of the spring part of an
/// impedance spring); none for a hard model.
std::optional<StiffnessDamping> spring_of(const ConstraintForceModel& force) {
    return std::visit(
        [](const auto& v) -> std::optional<StiffnessDamping> {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, ConstraintForceModel::Hard>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<V, ConstraintForceModel::Impedance>) {
                return v.value.spring;
            } else {
                return v.value;
            }
        },
        force.value);
}

/// How far beyond its limit a `Hard` row holds a resting joint. Held at the
/// limit itself, the joint would settle where the row stops appearing, fall
/// back in and be pushed out again, step after step.
constexpr float kHardLimitSlop = 1e-4f;

/// Position error outside [lower, upper]. A hard limit being left keeps its
/// row: the row's one-sided impulse range lets the joint go.
float violation(float q, float lower, float upper) {
    // The sign tells the side: with limits [-1, 1], q = -1.2 gives -0.2 and q = 1.2 gives 0.2. A
    // NaN position fails both tests and counts as no violation.
    if (q < lower) return q - lower;
    if (q > upper) return q - upper;
    return 0.0f;
}

/// The error a limit row corrects: a `Hard` row's is moved by the slop, so
/// that it holds the joint just beyond the limit.
float held_error(bool hard, float error) {
    if (!hard) return error;
    // Moves the error towards zero: -0.0003 becomes -0.0002. A violation smaller than the slop
    // changes sign, -0.00005 becoming 0.00005.
    return error < 0.0f ? error + kHardLimitSlop : error - kHardLimitSlop;
}

// Below the lower limit the impulse may only push up, above the upper only down. Callers pass the
// raw violation, not the held error, whose sign can be flipped by the slop and would then pick the
// wrong side.
force::ImpulseRange range_for(float error) {
    return error < 0.0f ? force::ImpulseRange{0.0f, kInf} : force::ImpulseRange{-kInf, 0.0f};
}

template <std::size_t N>
void push_row(buffer::GenericConstraintBuffer<buffer::UnilateralForceParams>& unilateral,
              const std::array<std::pair<std::uint64_t, float>, N>& entries,
              const buffer::UnilateralForceParams& params, float lambda) {
    if (!unilateral.push(entries, params, lambda).pushed) vorrik_utils::panic("The jacobian must be valid");
}

float non_negative_damping(float d) {
    // NaN fails this test and is applied as 0 too. The atomic exchange lets just one caller log,
    // so the warning appears once per process rather than at each step.
    if (d >= 0.0f) return d;
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true)) {
        vorrik_log::warn("rararerud_core::joint_limit",
                         "soft joint limit damping {} is negative or not a number: applied as 0",
                         vorrik_utils::format::debug_f32(d));
    }
    return 0.0f;
}

}  // namespace

// Both plug-ins ask this same question, so each limit is handled by exactly one of them; a change
// here moves limits from one to the other.
bool is_constraint_limit(const ConstraintForceModel& force) {
    if (is_hard(force)) return true;
    if (const auto* impedance = std::get_if<ConstraintForceModel::Impedance>(&force.value)) {
        const auto& curve = impedance->value.impedance;
        if (std::fabs(curve.d0) >= 0.001f || force::impedance_varies(curve)) return true;
    }
    // Hard models returned above, so the spring is present.
    return spring_of(force)->d > 0.0f;
}

// Reads a ball joint as an angle about a unit axis, plus the angular velocity's part along that
// axis. Returns nothing when the rotation has no usable axis.
std::optional<SphericalPosVel> get_spherical_pos_vel(const data::kinematics::DofKinematics& dofs,
                                                     std::uint64_t dof_vel_index, std::uint64_t dof_pos_index) {
    // The start is tested first so that the unsigned subtraction cannot wrap.
    if (dof_pos_index > dofs.pos.size() || dofs.pos.size() - dof_pos_index < 4) {
        throw IndexError(fmt::format("quaternion at {} out of range ({})", dof_pos_index, dofs.pos.size()));
    }
    if (dof_vel_index > dofs.vel.size() || dofs.vel.size() - dof_vel_index < 3) {
        throw IndexError(fmt::format("angular velocity at {} out of range ({})", dof_vel_index, dofs.vel.size()));
    }
    const float* q = &dofs.pos[dof_pos_index];
    const Eigen::Vector3f xyz(q[0], q[1], q[2]);
    const float w = q[3];
    // q and -q are the same rotation; taking the one with w ≥ 0 keeps the angle within [0, π]. For
    // (0, 0, 0.6, -0.8) the axis is (0, 0, -1) and the angle 2·atan2(0.6, 0.8), about 1.287.
    const float sign = (w < 0.0f || std::isnan(w)) ? -1.0f : 1.0f;
    const Eigen::Vector3f a = sign * xyz;
    const float norm2 = a.squaredNorm();
    // At the identity the vector part is zero and dividing by its length would give NaN; a NaN
    // vector part leaves here too.
    if (!(norm2 > 0.0f)) return std::nullopt;
    const float norm = std::sqrt(norm2);
    SphericalPosVel result;
    result.angle = 2.0f * std::atan2(std::sqrt(xyz.squaredNorm()), std::fabs(w));
    result.axis = a / norm;
    const float* omega = &dofs.vel[dof_vel_index];
    result.velocity = result.axis.dot(Eigen::Vector3f(omega[0], omega[1], omega[2]));
    return result;
}

void build_limit_rows(const model::Model& model, data::InstanceState& data,
                      buffer::GenericConstraintBuffer<buffer::UnilateralForceParams>& unilateral, float dt) {
    const auto& scene = model.components().get<model::scene::LowPhyScene>();
    const bool clamp = model.components().get<model::options::Options>().safty_damping_clamp;
    const auto& dofs = data.components.get<data::kinematics::DofKinematics>();
    auto& slots = data.components.get_mut<JointLimitData>();
    const auto& limits = scene.dof_constraints;

    const std::size_t num_dof_limits = std::min(limits.dof_limits.size(), slots.dof_limits.size());
    for (std::size_t i = 0; i < num_dof_limits; ++i) {
        const model::constraint::DofLimit& limit = limits.dof_limits[i];
        LambdaSlot& slot = slots.dof_limits[i];
        // Cleared before any early exit, so a limit that gets no row this step cannot stay active
        // and shift the impulses of later slots. The stored impulse itself is kept.
        slot.active = false;
        if (!is_constraint_limit(limit.force)) continue;
        const float q = check::at(dofs.pos, limit.dof_pos_index);
        const float v = check::at(dofs.vel, limit.dof_vel_index);
        const float e = violation(q, limit.lower, limit.upper);
        // Also drops limits that are not violated, as their error is 0.
        if (!(std::fabs(e) >= kMinViolation)) continue;
        slot.active = true;
        // The range comes from the raw error, and only the error to be corrected is moved by the
        // slop.
        const auto params =
            force::ranged_force(limit.force, range_for(e), clamp, held_error(is_hard(limit.force), e), v, dt);
        push_row<1>(unilateral, {{{limit.dof_vel_index, 1.0f}}}, params, slot.lambda);
    }

    const std::size_t num_cone_limits = std::min(limits.spherical_limits.size(), slots.spherical_limits.size());
    for (std::size_t i = 0; i < num_cone_limits; ++i) {
        const model::constraint::SphericalLimit& limit = limits.spherical_limits[i];
        LambdaSlot& slot = slots.spherical_limits[i];
        slot.active = false;
        if (!is_constraint_limit(limit.force)) continue;
        const auto rotation = get_spherical_pos_vel(dofs, limit.dof_vel_index, limit.dof_pos_index);
        if (!rotation) continue;
        // The angle is not negative, so for a non-negative limit only the upper bound can be
        // exceeded.
        const float e = violation(rotation->angle, -limit.limit, limit.limit);
        if (!(std::fabs(e) >= kMinViolation)) continue;
        slot.active = true;
        const auto params = force::ranged_force(limit.force, range_for(e), clamp, held_error(is_hard(limit.force), e),
                                                rotation->velocity, dt);
        const Eigen::Vector3f& n = rotation->axis;
        const std::uint64_t d = limit.dof_vel_index;
        // With the axis as the three entries, the row's velocity is the rotation rate along it,
        // the same value as `rotation->velocity`.
        push_row<3>(unilateral, {{{d, n.x()}, {d + 1, n.y()}, {d + 2, n.z()}}}, params, slot.lambda);
    }
}

void store_limit_impulses(data::InstanceState& data, std::span<const float> unilateral_lambda,
                          const algorithm::impulse_method::RowOrder& global_to_local, std::uint64_t row_start,
                          std::uint64_t row_end) {
    auto& slots = data.components.get_mut<JointLimitData>();
    // The list order must match the push order in `build_limit_rows`: DOF limits first, then
    // spherical ones.
    store_into_active_slots(unilateral_lambda, global_to_local, row_start, row_end,
                            {std::span(slots.dof_limits), std::span(slots.spherical_limits)});
}

bool BuildJointPosLimitConstraints::is_active(const model::Model& model) const {
    return !model.components().get<model::options::Options>().disable_limit;
}

void BuildJointPosLimitConstraints::build_constraints(ConstraintBuildContext& ctx) const {
    build_limit_rows(ctx.model, ctx.data, ctx.unilateral, ctx.dt);
}

void BuildJointPosLimitConstraints::post_constraint_solved(ConstraintSolvedContext& ctx) const {
    store_limit_impulses(ctx.data, ctx.unilateral_lambda, ctx.unilateral_global_to_local,
                         ctx.unilateral_row_range.start, ctx.unilateral_row_range.end);
}

bool BuildJointPosLimitForces::is_active(const model::Model& model) const {
    return !model.components().get<model::options::Options>().disable_limit;
}

void BuildJointPosLimitForces::build_explicit_forces(explicit_force::ExplicitForceContext& ctx) const {
    const auto& scene = ctx.model.components().get<model::scene::LowPhyScene>();
    const auto& dofs = ctx.data.components.get<data::kinematics::DofKinematics>();
    // Only `ForceSpring` values are forces; the other spring models yield accelerations and go to
    // a separate array.
    const auto target_of = [&](const ConstraintForceModel& force) -> std::span<float> {
        return std::holds_alternative<ConstraintForceModel::ForceSpring>(force.value) ? ctx.forces : ctx.accelerations;
    };

    for (const model::constraint::DofLimit& limit : scene.dof_constraints.dof_limits) {
        if (is_constraint_limit(limit.force)) continue;
        // Never empty here, because hard limits were skipped by the test above.
        const StiffnessDamping spring = *spring_of(limit.force);
        const float q = check::at(dofs.pos, limit.dof_pos_index);
        const float v = check::at(dofs.vel, limit.dof_vel_index);
        const float e = violation(q, limit.lower, limit.upper);
        // Limits that reach this point have zero, negative or NaN damping, so the damping factor
        // is 0 and the spring does the work: k = 100 at an error of -0.02 pushes back with +2.
        const float value = -spring.k * e - non_negative_damping(spring.d) * v;
        std::span<float> target = target_of(limit.force);
        check::at(target, limit.dof_vel_index) += value;
    }

    for (const model::constraint::SphericalLimit& limit : scene.dof_constraints.spherical_limits) {
        if (is_constraint_limit(limit.force)) continue;
        const auto rotation = get_spherical_pos_vel(dofs, limit.dof_vel_index, limit.dof_pos_index);
        if (!rotation) continue;
        const StiffnessDamping spring = *spring_of(limit.force);
        const float e = violation(rotation->angle, -limit.limit, limit.limit);
        const float value = -spring.k * e - non_negative_damping(spring.d) * rotation->velocity;
        std::span<float> target = target_of(limit.force);
        // Spreads the scalar along the axis: a value of 2 with axis (0, 0.6, 0.8) adds 0, 1.2 and
        // 1.6 to the three DOFs.
        for (std::uint64_t k = 0; k < 3; ++k) {
            check::at(target, limit.dof_vel_index + k) += rotation->axis[k] * value;
        }
    }
}

}  // namespace rararerud_core::pipeline::constraints::joint::limit

/*
 * Runs the tendon work of a step. One stage turns joint positions and velocities into tendon
 * lengths and rates, which the spring and constraint builders then read. Forces and rows go back
 * to the joints through the same node weights. Rows are pushed limits first, friction losses
 * second, and the impulses are read back after the solve in that same order, with the `active`
 * flags telling which entries own a row.
 */
#include "rararerud_tendon/low/plugin.hpp"

#include "rararerud_tendon/low/data.hpp"
#include "rararerud_tendon/low/model.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/pipeline/constraints/buffer.hpp>
#include <rararerud_core/pipeline/constraints/force.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <cmath>
#include <limits>
#include <ranges>

namespace rararerud_tendon::low::plugin {

namespace {

namespace check = vorrik_utils::check;
using model::DofTendon;
using model::DofTendonNode;
using model::TendonModel;
using rararerud_core::model::options::Options;

constexpr float kInf = std::numeric_limits<float>::infinity();

/// The tendon's direction in DOF-velocity space: (velocity DOF, weight).
auto entries_of(const DofTendon& tendon) {
    // The view is lazy and refers to the tendon's nodes, so the tendon must outlive it.
    return tendon.nodes | std::views::transform([](const DofTendonNode& n) {
               return std::pair<std::uint64_t, float>{n.dof_vel_index, n.weight};
           });
}

// Spreads a tendon force over its joints by weight, the transpose of the sum that gives the
// length. A force of 3 with weights 2 and -1 adds 6 to the first DOF and -3 to the second.
void add_along(std::span<float> forces, const DofTendon& tendon, float force) {
    for (const DofTendonNode& n : tendon.nodes) check::at(forces, n.dof_vel_index) += n.weight * force;
}

auto dofs_of(const DofTendon& tendon) {
    return tendon.nodes | std::views::transform([](const DofTendonNode& n) { return n.dof_vel_index; });
}

}  // namespace

void UpdateTendonKinematics::run(rararerud_core::graph::StepContext ctx) const {
    const auto& tendons = ctx.model.components().get<TendonModel>();
    const auto& dofs = ctx.state.components.get<rararerud_core::data::kinematics::DofKinematics>();
    auto& kin = ctx.state.components.get_mut<data::TendonKinematics>();
    for (std::size_t i = 0; i < tendons.dof_tendons.size(); ++i) {
        float length = 0.0f, velocity = 0.0f;
        // Position and velocity have separate indices because a ball joint elsewhere in the model
        // takes four positions but three velocities, which shifts the two apart. Weights 2 and -1
        // at positions 0.5 and 0.25 give a length of 0.75.
        for (const DofTendonNode& n : tendons.dof_tendons[i].nodes) {
            length += n.weight * check::at(dofs.pos, n.dof_pos_index);
            velocity += n.weight * check::at(dofs.vel, n.dof_vel_index);
        }
        check::at(kin.length, i) = length;
        check::at(kin.velocity, i) = velocity;
    }
}

void BuildTendonSpringForce::build_explicit_forces(core_pipeline::explicit_force::ExplicitForceContext& ctx) const {
    const auto& tendons = ctx.model.components().get<TendonModel>();
    const auto& length = ctx.data.components.get<data::TendonKinematics>().length;
    for (const auto& s : tendons.tendon_springs) {
        // Positive force lengthens the tendon. A target of 1, a length of 1.5 and a stiffness of
        // 10 give -5, which pulls it shorter.
        const float force = (s.target_length - check::at(length, s.tendon_index)) * s.stiffness;
        add_along(ctx.forces, check::at(tendons.dof_tendons, s.tendon_index), force);
    }
    // Comes after the plain springs, which stay on when limits are disabled.
    if (ctx.model.components().get<Options>().disable_limit) return;
    for (const auto& s : tendons.tendon_limit_springs) {
        const float l = check::at(length, s.tendon_index);
        float force = 0.0f;
        // Inside the range, at either bound, or for a NaN length, neither branch is taken and the
        // force stays 0. For the range [0, 1] with stiffness 100, a length of 1.2 gives -20.
        if (l < s.lower) force = (s.lower - l) * s.stiffness;
        else if (l > s.upper) force = (s.upper - l) * s.stiffness;
        if (force != 0.0f) add_along(ctx.forces, check::at(tendons.dof_tendons, s.tendon_index), force);
    }
}

bool BuildTendonDamper::is_active(const rararerud_core::model::Model& model) const {
    return !model.components().get<Options>().disable_damping;
}

void BuildTendonDamper::build_implicit_damping_forces(core_pipeline::implicit_damping_force::ImplicitDampingContext& ctx) const {
    const auto& tendons = ctx.model.components().get<TendonModel>();
    for (const auto& d : tendons.tendon_dampers) {
        // Hands over the coefficient and not a force, since the damping is applied implicitly and
        // does not use the velocity stored by the kinematics stage.
        ctx.builder.add(entries_of(check::at(tendons.dof_tendons, d.tendon_index)), d.damping);
    }
}

void BuildTendonDamper::build_effective_mass_group(core_pipeline::constraints::island::UnionContext& ctx) const {
    const auto& tendons = ctx.model.components().get<TendonModel>();
    // A damper on the tendon's rate couples all of its joints with one another, so their DOFs have
    // to be handled as one group.
    for (const auto& d : tendons.tendon_dampers) ctx.unite_dof_mass_group(dofs_of(check::at(tendons.dof_tendons, d.tendon_index)));
}

bool BuildTendonConstraints::is_active(const rararerud_core::model::Model& model) const {
    const auto& options = model.components().get<Options>();
    // With only one kind disabled the plug-in still runs, and `build_constraints` clears the state
    // of the disabled kind.
    return !(options.disable_frictionloss && options.disable_limit);
}

void BuildTendonConstraints::build_constraint_island(core_pipeline::constraints::island::UnionContext& ctx) const {
    const auto& tendons = ctx.model.components().get<TendonModel>();
    const auto& options = ctx.model.components().get<Options>();
    if (!options.disable_limit) {
        // Joins the DOFs of every limit, whether or not its tendon is outside the range now, so
        // the islands do not depend on the current lengths.
        for (const auto& c : tendons.tendon_limits) ctx.unite_dof_constraint(dofs_of(check::at(tendons.dof_tendons, c.tendon_index)));
    }
    if (!options.disable_frictionloss) {
        for (const auto& c : tendons.tendon_frictionloss_constraints) {
            ctx.unite_dof_constraint(dofs_of(check::at(tendons.dof_tendons, c.tendon_index)));
        }
    }
}

void BuildTendonConstraints::build_constraints(core_pipeline::constraints::ConstraintBuildContext& ctx) const {
    const auto& tendons = ctx.model.components().get<TendonModel>();
    const auto& options = ctx.model.components().get<Options>();
    const auto& kin = ctx.data.components.get<data::TendonKinematics>();
    auto& states = ctx.data.components.get_mut<data::TendonConstraintData>();
    const float dt = ctx.dt;

    if (options.disable_limit) {
        // Clears the impulse as well as the flag. The read-back then skips these entries, and
        // limits switched on again start from zero.
        for (auto& s : states.limits) s = {};
    } else {
        const std::size_t n = std::min(tendons.tendon_limits.size(), states.limits.size());
        for (std::size_t i = 0; i < n; ++i) {
            const auto& c = tendons.tendon_limits[i];
            auto& s = states.limits[i];
            // Resets only the flag; the impulse is kept to warm-start the row when the limit is
            // next violated.
            s.active = false;
            const float l = check::at(kin.length, c.tendon_index);
            // The bounds belong to the range, so a length exactly at one gets no row. A NaN length
            // is skipped too, since it would otherwise fall through to the upper bound.
            if ((c.lower <= l && l <= c.upper) || std::isnan(l)) continue;
            const float bound = l < c.lower ? c.lower : c.upper;
            s.active = true;
            const float err = l - bound;
            // The impulse may only push back towards the range. For [0, 1], a length of 1.2 gives
            // err = 0.2 and allows impulses up to 0, while -0.1 gives err = -0.1 and allows
            // impulses from 0 upwards.
            const core_pipeline::constraints::force::ImpulseRange range =
                err < 0.0f ? core_pipeline::constraints::force::ImpulseRange{0.0f, kInf}
                           : core_pipeline::constraints::force::ImpulseRange{-kInf, 0.0f};
            const auto params = core_pipeline::constraints::force::ranged_force(
                c.limit_force, range, false, err, check::at(kin.velocity, c.tendon_index), dt);
            // A row that failed to go in while its flag is set would shift every later impulse in
            // the read-back by one, so this stops at once. The builder's weight check ensures a
            // tendon with a limit row has an entry above 1e-4.
            if (!ctx.unilateral.push(entries_of(check::at(tendons.dof_tendons, c.tendon_index)), params, s.impulse).pushed) {
                vorrik_utils::panic("Failed to push tendon limit constraint");
            }
        }
    }

    if (options.disable_frictionloss) {
        for (auto& s : states.frictionlosses) s = {};
        return;
    }
    const std::size_t n = std::min(tendons.tendon_frictionloss_constraints.size(), states.frictionlosses.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& c = tendons.tendon_frictionloss_constraints[i];
        auto& s = states.frictionlosses[i];
        // Friction acts at any length and speed, so each record pushes its row every step.
        s.active = true;
        core_pipeline::constraints::buffer::UnilateralForceParams row;
        if (c.damping > 0.0f && c.impedance >= 0.0f) {
            // With damping = 10, dt = 0.01 and impedance = 0.9, `den` is 1, the scale is 0.1 / 1 +
            // 1 = 1.1 and the bias is -0.9 times the velocity. With impedance 0, `den` is 0.1, the
            // scale is 11 and there is no bias.
            const float den = c.damping * dt + c.impedance;
            row.inv_eff_mass_scale = (1.0f - c.impedance) / den + 1.0f;
            row.velocity_bias = -c.impedance * check::at(kin.velocity, c.tendon_index) / den;
        }
        // The solver works in impulses, so the force limit is multiplied by the step: a friction
        // loss of 2 at dt = 0.01 allows ±0.02.
        row.lambda_lower_bound = -c.frictionloss * dt;
        row.lambda_upper_bound = c.frictionloss * dt;
        if (!ctx.unilateral.push(entries_of(check::at(tendons.dof_tendons, c.tendon_index)), row, s.impulse).pushed) {
            vorrik_utils::panic("Failed to push tendon frictionloss constraint");
        }
    }
}

void BuildTendonConstraints::post_constraint_solved(core_pipeline::constraints::ConstraintSolvedContext& ctx) const {
    auto& states = ctx.data.components.get_mut<data::TendonConstraintData>();
    std::uint64_t row = ctx.unilateral_row_range.start;
    // Must match the push order in `build_constraints`, limits before friction losses, because
    // rows are matched to entries by counting alone.
    for (auto* list : {&states.limits, &states.frictionlosses}) {
        for (auto& s : *list) {
            if (row >= ctx.unilateral_row_range.end) return;
            // An inactive entry pushed no row, so it keeps its impulse and uses up no index. If
            // the range starts at 7 and only the second of two limits is active, that limit reads
            // row 7 and the first friction loss reads row 8.
            if (!s.active) continue;
            // The row number counts over all rows, while the solved impulses are stored in a local
            // order, hence the mapping.
            s.impulse = check::at(ctx.unilateral_lambda, ctx.unilateral_global_to_local.at(row));
            ++row;
        }
    }
}

}  // namespace rararerud_tendon::low::plugin

/*
 * Turns joint friction losses into solver rows whose impulse is bounded on both sides, one for
 * each DOF of a joint with a positive loss. A slot per DOF links the two hooks: building marks it
 * active and passes its impulse as the row's starting value, and after the solve the new impulse
 * is written back to it. The solved rows are matched to active slots by order alone, so both hooks
 * must see the same slots.
 */
#include "rararerud_core/pipeline/constraints/joint/frictionloss.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/constraint.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/world_or_model.hpp"

#include "solved_impulses.hpp"

#include "vorrik_utils/check.hpp"
#include "vorrik_utils/error.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace rararerud_core::pipeline::constraints::joint::frictionloss {

namespace check = vorrik_utils::check;

void build_friction_rows(const model::Model& model, data::InstanceState& data,
                         buffer::GenericConstraintBuffer<buffer::UnilateralForceParams>& unilateral, float dt) {
    const auto& scene = model.components().get<model::scene::LowPhyScene>();
    const auto& losses = world_or_model<model::constraint::JointFrictionLosses>(data, model).friction_losses;
    const auto& dofs = data.components.get<data::kinematics::DofKinematics>();
    auto& slots = data.components.get_mut<FrictionLossLambdas>().slots;

    const std::size_t num_joints = std::min(losses.size(), scene.joints.joints.size());
    // Rows are pushed joint after joint while storing walks the slots by DOF index, so the joints'
    // DOF ranges must ascend with the joint index.
    for (std::size_t j = 0; j < num_joints; ++j) {
        const model::joint::LowJoint& joint = scene.joints.joints[j];
        const float loss = losses[j];
        const std::uint64_t first = joint.dof_vel_index;
        const std::uint64_t end = first + joint.num_dof();
        if (!(loss > 0.0f)) {
            // Without this, a slot left active from an earlier step would take the impulse of
            // another DOF's row.
            for (std::uint64_t d = first; d < end; ++d) check::at(slots, d).active = false;
            continue;
        }
        const float damping = joint.friction_damping.damping;
        const float impedance = joint.friction_damping.impedance;
        // Positive damping also keeps the divisor below above zero for a positive `dt`, even at
        // impedance 0.
        const bool soft = damping > 0.0f && impedance >= 0.0f;
        for (std::uint64_t d = first; d < end; ++d) {
            LambdaSlot& slot = check::at(slots, d);
            slot.active = true;
            buffer::UnilateralForceParams params;
            params.bounciness = 0.0f;
            params.inv_eff_mass_scale = 1.0f;
            params.inv_eff_mass_add = 0.0f;
            params.velocity_bias = 0.0f;
            if (soft) {
                // With damping 50, dt 0.002 and impedance 0.9, a is 1.0: the scale becomes 0.1 /
                // 1.0 + 1 = 1.1, and a DOF velocity of 2 gives a bias of -1.8.
                const float a = damping * dt + impedance;
                params.inv_eff_mass_scale = (1.0f - impedance) / a + 1.0f;
                params.velocity_bias = -impedance * check::at(dofs.vel, d) / a;
            }
            // The loss is a force, and the row works in impulses: a loss of 3 over 0.01 s allows
            // at most 0.03 either way.
            params.lambda_lower_bound = -loss * dt;
            params.lambda_upper_bound = loss * dt;
            const std::array<std::pair<std::uint64_t, float>, 1> entry{{{d, 1.0f}}};
            if (!unilateral.push(entry, params, slot.lambda).pushed) vorrik_utils::panic("The jacobian must be valid");
        }
    }
}

// Must run before the active flags are rebuilt. Rows are numbered in build order, and
// `global_to_local` finds each one's place in the solved impulses.
void store_friction_impulses(data::InstanceState& data, std::span<const float> unilateral_lambda,
                             const algorithm::impulse_method::RowOrder& global_to_local, std::uint64_t row_start,
                             std::uint64_t row_end) {
    auto& slots = data.components.get_mut<FrictionLossLambdas>().slots;
    store_into_active_slots(unilateral_lambda, global_to_local, row_start, row_end, {std::span(slots)});
}

void BuildJointFriction::build_constraints(ConstraintBuildContext& ctx) const {
    build_friction_rows(ctx.model, ctx.data, ctx.unilateral, ctx.dt);
}

void BuildJointFriction::post_constraint_solved(ConstraintSolvedContext& ctx) const {
    store_friction_impulses(ctx.data, ctx.unilateral_lambda, ctx.unilateral_global_to_local,
                            ctx.unilateral_row_range.start, ctx.unilateral_row_range.end);
}

bool BuildJointFriction::is_active(const model::Model& model) const {
    return !model.components().get<model::options::Options>().disable_frictionloss;
}

}  // namespace rararerud_core::pipeline::constraints::joint::frictionloss

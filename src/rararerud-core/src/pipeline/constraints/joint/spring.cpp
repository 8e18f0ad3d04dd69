/*
 * Turns each joint spring of the scene into a push on one DOF, proportional to its distance from
 * the target position, and adds it to the step's explicit forces or accelerations. Both DOF
 * indices of a spring pass a bounds check that throws.
 */
#include "rararerud_core/pipeline/constraints/joint/spring.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/index_error.hpp"
#include "rararerud_core/model/scene.hpp"

namespace rararerud_core::pipeline::constraints::joint::spring {

namespace {

template <class List>
auto& checked(List& list, std::uint64_t index, const char* what) {
    if (index >= list.size()) throw IndexError(fmt::format("{} index {} out of range ({})", what, index, list.size()));
    return list[index];
}

}  // namespace

void BuildJointSpringForces::build_explicit_forces(explicit_force::ExplicitForceContext& ctx) const {
    const auto& scene = ctx.model.components().get<model::scene::LowPhyScene>();
    const auto& dofs = ctx.data.components.get<data::kinematics::DofKinematics>();
    for (const model::constraint::DofSpring& spring : scene.dof_springs) {
        const float q = checked(dofs.pos, spring.dof_pos_index, "DOF position");
        // Points back towards the target: target 1.0, position 0.75 and stiffness 8 give +2.0.
        const float value = (spring.target_pos - q) * spring.stiffness;
        auto& target = spring.acceleration_mode ? ctx.accelerations : ctx.forces;
        // Added, not assigned, so that springs on the same DOF sum up.
        checked(target, spring.dof_vel_index, "DOF velocity") += value;
    }
}

}  // namespace rararerud_core::pipeline::constraints::joint::spring

/*
 * Adds the damping coefficients of joints to the implicit damping builder, as one single-entry row
 * with weight 1 for each DOF of the joint.
 */
#include "rararerud_core/pipeline/constraints/joint/damping.hpp"

#include "rararerud_core/model/options.hpp"

#include <array>

namespace rararerud_core::pipeline::constraints::joint::damping {

bool BuildJointDamping::is_active(const model::Model& model) const {
    return !model.components().get<model::options::Options>().disable_damping;
}

void BuildJointDamping::build_implicit_damping_forces(implicit_damping_force::ImplicitDampingContext& ctx) const {
    const auto& scene = ctx.model.components().get<model::scene::LowPhyScene>();
    const auto& joints = scene.joints.joints;
    for (std::size_t j = 0; j < scene.joint_force_dampings.size(); ++j) {
        const float d = scene.joint_force_dampings[j];
        // Written as a negated test so that NaN is skipped along with zero and negative damping.
        if (!(d > 0.0f)) continue;
        if (j >= joints.size()) throw IndexError(fmt::format("joint {} out of range ({})", j, joints.size()));
        const model::joint::LowJoint& joint = joints[j];
        // All DOFs of a joint share its coefficient: a joint with three DOFs starting at 6 and
        // damping 0.5 adds rows for DOFs 6, 7 and 8, each with 0.5.
        for (std::uint64_t dof = joint.dof_vel_index; dof < joint.dof_vel_index + joint.num_dof(); ++dof) {
            const std::array<std::pair<std::uint64_t, float>, 1> entry{{{dof, 1.0f}}};
            ctx.builder.add(entry, d);
        }
    }
}

}  // namespace rararerud_core::pipeline::constraints::joint::damping

/*
 * Computes the joint forces that produce given joint accelerations, using the recursive
 * Newton-Euler scheme. inverse_dynamics sizes the output and seeds the acceleration of link 0,
 * then forward_pass carries accelerations from parents to children and leaves a force for each
 * link. backward_pass folds those forces back towards the base and projects them on the joint
 * axes. The passes share the output object, so their order matters, and both rely on a parent
 * having a lower index than its child.
 */
#include "rararerud_core/algorithm/rne.hpp"

#include "rararerud_core/algorithm/forward_kinematics.hpp"

#include "rararerud_core/index_error.hpp"

#include "vorrik_utils/check.hpp"

namespace rararerud_core::algorithm::rne {

namespace {

using model::scene::LowPhyScene;
using tarquen_math::spatial::spatial_vec::cross_force;
using tarquen_math::spatial::spatial_vec::cross_motion;
using tarquen_math::spatial::spatial_vec::dot;

// Passes when the joint's dof range ends exactly at len, so it has to run before the range is used
// to index a dof list.
void check_dofs(const model::joint::LowJoint& joint, std::size_t len) {
    vorrik_utils::check::matrix_slice(joint.dof_vel_index + joint.num_dof() <= len);
}

// Longer lists are accepted, since the passes index only up to num_links.
template <class List>
void check_link_list(const List& list, std::size_t num_links, const char* what) {
    if (list.size() < num_links) {
        throw IndexError(fmt::format("{} {} for {} links", list.size(), what, num_links));
    }
}

}  // namespace

void forward_pass(const LowPhyScene& scene, const model::link::LinkInertias& inertias,
                  const InverseDynamicsInput& input, InverseDynamicsOutput& output) {
    const std::size_t num_links = scene.links.size();
    const data::kinematics::LinkKinematics& kin = input.kinematics;
    check_link_list(inertias.inertias, num_links, "link inertias");
    check_link_list(kin.local_transforms, num_links, "link transforms");
    check_link_list(kin.velocities, num_links, "link velocities");
    check_link_list(kin.joint_velocities, num_links, "joint velocities");
    check_link_list(input.external_forces, num_links, "external forces");
    check_link_list(output.link_accelerations, num_links, "link accelerations");
    check_link_list(output.link_forces, num_links, "link forces");
    // Link 0 is the base and has its acceleration already, so the loop starts at 1. Reading the
    // parent's acceleration below works only because the parent was handled earlier.
    for (std::size_t i = 1; i < num_links; ++i) {
        const std::uint64_t p = forward_kinematics::link_parent(scene, i);
        const model::joint::LowJoint& joint = forward_kinematics::link_joint(scene, i);
        check_dofs(joint, input.joint_accelerations.size());
        MotionVector s_qdd;
        for (std::uint64_t k = 0; k < joint.num_dof(); ++k) {
            const std::uint64_t dof = joint.dof_vel_index + k;
            s_qdd += dof_motion_axis(scene, dof) * input.joint_accelerations[dof];
        }
        const MotionVector& v = kin.velocities[i];
        // The parent's acceleration is brought into this link's frame before adding the joint's
        // own part and the velocity product term, which exists even when all joint accelerations
        // are zero.
        const MotionVector a = kin.local_transforms[i].apply_motion(output.link_accelerations[p]) + s_qdd +
                               cross_motion(v, kin.joint_velocities[i]);
        output.link_accelerations[i] = a;
        // A virtual link contributes no inertia or external force of its own, but backward_pass
        // can still add the forces of its children to this zero.
        if (scene.links[i].is_virtual) {
            output.link_forces[i] = ForceVector::zero();
        } else {
            const auto& inertia = inertias.inertias[i];
            // The external force is subtracted because it already supplies part of what the link
            // needs; the remainder must come through the joint.
            output.link_forces[i] = inertia * a + cross_force(v, inertia * v) - input.external_forces[i];
        }
    }
}

void backward_pass(const LowPhyScene& scene, const InverseDynamicsInput& input, InverseDynamicsOutput& output) {
    const std::size_t num_links = scene.links.size();
    check_link_list(input.kinematics.local_transforms, num_links, "link transforms");
    check_link_list(output.link_forces, num_links, "link forces");
    // The decrement happens in the test, so 4 links give 3, 2, 1, and 0 or 1 links give no
    // iteration despite the unsigned index.
    for (std::size_t i = num_links; i-- > 1;) {
        const model::joint::LowJoint& joint = forward_kinematics::link_joint(scene, i);
        check_dofs(joint, output.joint_forces.size());
        // Children have higher indices and have already added their share, so this force is
        // complete when it is projected.
        const ForceVector& f = output.link_forces[i];
        for (std::uint64_t k = 0; k < joint.num_dof(); ++k) {
            const std::uint64_t dof = joint.dof_vel_index + k;
            output.joint_forces[dof] = dot(dof_motion_axis(scene, dof), f);
        }
        const std::uint64_t p = forward_kinematics::link_parent(scene, i);
        if (p != 0) output.link_forces[p] += input.kinematics.local_transforms[i].transpose_apply_force(f);
    }
}

void inverse_dynamics(const LowPhyScene& scene, const model::link::LinkInertias& inertias,
                      const InverseDynamicsInput& input, InverseDynamicsOutput& output) {
    const std::size_t num_links = scene.links.size();
    // Values left from an earlier call may survive the resizing, which is harmless for links from
    // 1 on because the passes assign before they accumulate.
    output.joint_forces.resize(scene.num_dof_vel, 0.0f);
    output.link_accelerations.resize(num_links, MotionVector::zero());
    output.link_forces.resize(num_links, ForceVector::zero());
    if (num_links == 0) return;
    output.link_accelerations[0] = input.base_acceleration;
    forward_pass(scene, inertias, input, output);
    backward_pass(scene, input, output);
}

}  // namespace rararerud_core::algorithm::rne

/*
 * Creates the starting state of an instance, with its joint positions taken from the model. The
 * core builds the state, and the position array is then replaced by one computed here: the core's
 * initial values first, then the joints' reference values, then the world poses of the floating
 * bases.
 */
#include "rararerud_hl/data.hpp"

#include "rararerud_hl/model/apparent.hpp"
#include "rararerud_hl/model/link.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/data/low_data_builder.hpp>
#include <rararerud_core/model/scene.hpp>

#include <vorrik_utils/check.hpp>

namespace rararerud_hl::data {

std::vector<float> compute_init_dof_pos(const rararerud_core::model::Model& model) {
    const auto& components = model.components();
    const auto& scene = components.get<rararerud_core::model::scene::LowPhyScene>();
    const auto& apparent = components.get<model::apparent::ApparentModel>();
    const auto& poses = components.get<model::link::InitialLinkWorldPoses>().poses;
    std::vector<float> pos = rararerud_core::data::kinematics::DofKinematics::get_init_dof_pos(scene.joints);
    for (const auto& joint : apparent.joints) {
        // A ball joint's position is not a single scalar, so it keeps the core's initial value.
        if (joint.type_ == tarquen_scene_descriptor::multibody::JointType::Ball) continue;
        vorrik_utils::check::at(pos, scene.joint_at(joint.low_joint).dof_pos_index) = joint.ref_;
    }
    for (const auto& base : apparent.floating_bases) {
        const auto& pose = vorrik_utils::check::at(poses, apparent.bodies.at(base.body).base_link);
        const std::uint64_t at = scene.joint_at(base.low_joint).dof_pos_index;
        // The base link's world pose takes seven consecutive slots: translation x, y, z, then
        // quaternion x, y, z, w. With a start index of 7 it fills slots 7 to 13.
        const float values[7] = {pose.translation.x(), pose.translation.y(), pose.translation.z(), pose.rotation.x(),
                                 pose.rotation.y(),    pose.rotation.z(),    pose.rotation.w()};
        // The copy below does no checking of its own, so the whole span is tested first.
        vorrik_utils::check::range(at, 7, pos.size());
        std::copy(std::begin(values), std::end(values), pos.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return pos;
}

rararerud_core::data::InstanceState make_data(const rararerud_core::model::Model& model) {
    rararerud_core::data::InstanceState state = rararerud_core::data::LowDataBuilder::build(model);
    const std::vector<float> pos = compute_init_dof_pos(model);
    state.components.get_mut<rararerud_core::data::kinematics::DofKinematics>().set_pos(0, pos);
    return state;
}

}  // namespace rararerud_hl::data

/*
 * Gives each contact on a conveyor's collider a surface velocity that is proportional to the rate
 * of the driving joint. The link-frame axis and centre are first brought into the world frame with
 * the current pose, then every contact of the collider gets one coefficient for the drive's
 * velocity DOF. The contact map and the contact list must describe the same step, because the
 * map's indices are used directly on the list.
 */
#include "rararerud_conveyor/low.hpp"

#include <rararerud_collision/low/data.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

namespace rararerud_conveyor {

namespace col = rararerud_collision::low::data;
namespace check = vorrik_utils::check;

void LowConveyors::build_surface_vels(const rararerud_core::model::scene::LowPhyScene& scene,
                                      const rararerud_core::data::InstanceState& state,
                                      rararerud_core::data::PipelineData& pipeline) const {
    auto* step = pipeline.entries.find_mut<col::ContactPipelineData>();
    if (step == nullptr) return;
    const auto& contacts = state.components.get<col::ContactData>().set.contacts;
    const auto& transforms = state.components.get<rararerud_core::data::kinematics::GlobalTransforms>().transforms;
    const auto& map = step->collider_to_contact;
    for (const LowConveyor& conveyor : conveyors) {
        const auto& joint = scene.joint_at(conveyor.joint);
        // Each contact gets a single entry at dof_vel_index, which can describe the drive only
        // when the joint has exactly one degree of freedom.
        if (joint.num_dof() != 1) vorrik_utils::panic("assertion `left == right` failed\n  left: {}\n right: 1", joint.num_dof());
        const std::uint64_t articulation = check::at(scene.articulations.link_to_articulation, joint.link);
        const auto& pose = check::at(transforms, conveyor.link);
        // The stored rotation takes world vectors into the link frame; its transpose takes the
        // conveyor's axis and centre out to the world.
        const Eigen::Matrix3f rotation = pose.rotation.transpose();
        const Eigen::Vector3f axis = rotation * conveyor.axis;
        const Eigen::Vector3f centre = rotation * conveyor.rollpos + pose.translation;
        map.for_each_contact(conveyor.collider, [&](std::uint64_t k) {
            if (k >= contacts.size()) vorrik_utils::panic("invalid cotnact index");
            const col::ContactRecord& c = contacts[k];
            // As collider b, the conveyor's point lies depth along the normal from the recorded
            // point.
            const Eigen::Vector3f q = conveyor.collider == c.collider_a ? c.point : Eigen::Vector3f(c.point + c.depth * c.normal);
            // A straight belt has the same direction everywhere, while a circular one depends on
            // the lever arm: axis (0, 1, 0) with arm (0, 0, 1) gives (1, 0, 0).
            const Eigen::Vector3f u = conveyor.kind == ConveyorKind::Circular ? Eigen::Vector3f(axis.cross(q - centre)) : axis;
            // The sign flips with the conveyor's place in the pair, so the order of the two links
            // does not change the surface's direction.
            const float sign = conveyor.link == c.link_a ? -1.0f : 1.0f;
            const rararerud_collision::low::surface_vel::SurfaceVelEntry entry{joint.dof_vel_index, sign * conveyor.gain * u};
            step->surface_vels.file(conveyor.link, k, articulation, {&entry, 1});
        });
    }
}

}  // namespace rararerud_conveyor

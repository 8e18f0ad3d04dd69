#pragma once

// Unit-body joints for the constraint-row tests, and forward kinematics with
// world DOF axes at a given configuration.

#include "rararerud_core/algorithm/forward_kinematics.hpp"
#include "rararerud_core/pipeline/forward.hpp"

#include "../support/model_fixture.hpp"

#include <vector>

namespace constraints_test {

using namespace test_support;
using ForceModel = tarquen_scene_descriptor::force::ConstraintForceModel;

/// A unit body on a joint at `position` (and `orientation`) in the parent's
/// frame, turning or sliding along the normalized `axis`.
inline LowLinkDesc joint_link(std::uint64_t parent, std::uint8_t kind, const Eigen::Vector3f& position,
                              const Eigen::Vector3f& axis = Eigen::Vector3f::UnitZ(),
                              const Eigen::Quaternionf& orientation = Eigen::Quaternionf::Identity()) {
    return link(parent, kind, at(position, orientation), body(1.0f, Eigen::Vector3f::Zero(), Eigen::Vector3f::Ones()),
                axis.normalized());
}

/// World-to-link transforms at `pos`.
inline std::vector<PluckerTransform> link_transforms(const rc::model::scene::LowPhyScene& scene,
                                                     const std::vector<float>& pos) {
    rc::data::kinematics::LinkKinematics links{
        std::vector<PluckerTransform>(scene.links.size()),
        std::vector<tarquen_math::spatial::spatial_vec::MotionVector>(scene.links.size()),
        std::vector<tarquen_math::spatial::spatial_vec::MotionVector>(scene.links.size())};
    rc::data::kinematics::GlobalTransforms globals(scene);
    rc::data::kinematics::DofKinematics dofs{pos, std::vector<float>(scene.num_dof_vel, 0.0f),
                                             std::vector<float>(scene.num_dof_vel, 0.0f)};
    rc::algorithm::forward_kinematics::forward_kinematics(scene, links, globals, dofs);
    return globals.transforms;
}

inline rc::pipeline::forward::DofWorldAxes world_axes(const rc::model::scene::LowPhyScene& scene,
                                                      const std::vector<float>& pos) {
    rc::pipeline::forward::DofWorldAxes axes;
    rc::pipeline::forward::compute_world_dof_axes(scene, link_transforms(scene, pos), axes.axes);
    return axes;
}

/// World position of a point given in `link`'s frame.
inline Eigen::Vector3f world_point(const PluckerTransform& world_to_link, const Eigen::Vector3f& local) {
    return position_of(world_to_link) + orientation_of(world_to_link) * local;
}

inline Eigen::Quaternionf world_orientation(const PluckerTransform& world_to_link) {
    return Eigen::Quaternionf(orientation_of(world_to_link));
}

}  // namespace constraints_test

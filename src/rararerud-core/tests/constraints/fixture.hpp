#pragma once

// Small scenes for the constraint-row tests: a model with the scene, its
// friction losses, options and the built-in plug-ins, one world of it, and
// forward kinematics with world DOF axes at a given configuration.

#include "rararerud_core/algorithm/forward_kinematics.hpp"
#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/low_data_builder.hpp"
#include "rararerud_core/model/builtin_plugins.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene_builder.hpp"
#include "rararerud_core/pipeline/constraints/constraints.hpp"
#include "rararerud_core/pipeline/forward.hpp"

#include <Eigen/Geometry>

#include <optional>
#include <utility>
#include <vector>

namespace constraints_test {

namespace rc = rararerud_core;
using rc::model::scene_builder::LowLinkDesc;
using rc::model::scene_builder::LowPhySceneBuilder;
using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;
using tarquen_math::spatial::transform::PluckerTransform;
using ForceModel = tarquen_scene_descriptor::force::ConstraintForceModel;

inline RigidBodyInertia unit_body() {
    return {tarquen_math::spatial::symmetric::SymmetricMatrix3::from_matrix(Eigen::Matrix3f::Identity()), 1.0f,
            Eigen::Vector3f::Zero()};
}

inline LowLinkDesc joint_link(std::uint64_t parent, std::uint8_t kind, const Eigen::Vector3f& position,
                              const Eigen::Vector3f& axis = Eigen::Vector3f::UnitZ(),
                              const Eigen::Quaternionf& orientation = Eigen::Quaternionf::Identity()) {
    LowLinkDesc desc;
    desc.parent = parent;
    desc.kind = kind;
    desc.joint_transform = PluckerTransform::from_pose(orientation, position);
    desc.axis = axis.normalized();
    desc.inertia = unit_body();
    return desc;
}

inline rc::model::options::Options options(float dt = 0.01f) {
    rc::model::options::Options o;
    o.timestep = dt;
    return o;
}

inline rc::model::Model make_model(LowPhySceneBuilder builder, const rc::model::options::Options& opts = options()) {
    builder.compute_articulations();
    builder.compute_dof_to_link();
    rc::model::scene_builder::BuiltScene built = std::move(builder).finish();
    rc::model::Model model = rc::model::Model::make_default();
    if (!model.components().contains<rc::pipeline::constraints::ConstraintsReportModel>()) {
        rc::model::install_builtin_plugins(model);
    }
    model.add_module(std::move(built.scene));
    model.add_module(std::move(built.link_inertias));
    model.add_module(std::move(built.joint_armatures));
    model.add_module(std::move(built.joint_friction_losses));
    model.add_module(opts);
    return model;
}

struct World {
    rc::model::Model model;
    rc::data::InstanceState state;

    explicit World(rc::model::Model m) : model(std::move(m)), state(rc::data::LowDataBuilder::build(model)) {}

    const rc::model::scene::LowPhyScene& scene() const {
        return model.components().get<rc::model::scene::LowPhyScene>();
    }
    rc::data::kinematics::DofKinematics& dofs() {
        return state.components.get_mut<rc::data::kinematics::DofKinematics>();
    }
};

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
    return world_to_link.translation + world_to_link.rotation.transpose() * local;
}

inline Eigen::Quaternionf world_orientation(const PluckerTransform& world_to_link) {
    return Eigen::Quaternionf(Eigen::Matrix3f(world_to_link.rotation.transpose()));
}

}  // namespace constraints_test

#pragma once

// What a stepped world of an articulated scene looks like from outside: its
// mechanical energy, the motion of its centre of mass and how far it sits
// beyond its joint limits.

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/model/joint.hpp"
#include "rararerud_core/model/link.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/constraints/joint/limit.hpp"
#include "rararerud_core/pipeline/forward.hpp"

#include <Eigen/Core>

#include <algorithm>

namespace example_scenes {

namespace rc = rararerud_core;

struct Measurement {
    /// Kinetic (armature included), gravitational and spring energy, in J.
    double energy = 0.0;
    Eigen::Vector3d com = Eigen::Vector3d::Zero();
    Eigen::Vector3d com_velocity = Eigen::Vector3d::Zero();
};

/// Measures a world at its current positions and velocities. Runs forward
/// kinematics on it first: after a step the link kinematics still belong to
/// the positions the step started from.
inline Measurement measure(const rc::model::Model& model, rc::data::InstanceState& state,
                           rc::data::PipelineData& pipeline) {
    rc::pipeline::forward::ForwardKinematic{}.run({model, state, pipeline});
    const auto& scene = model.components().get<rc::model::scene::LowPhyScene>();
    const auto& inertias = model.components().get<rc::model::link::LinkInertias>().inertias;
    const auto& armatures = model.components().get<rc::model::joint::JointArmatures>().armatures;
    const Eigen::Vector3d gravity = model.components().get<rc::model::options::Options>().gravity.cast<double>();
    const auto& dofs = state.components.get<rc::data::kinematics::DofKinematics>();
    const auto& links = state.components.get<rc::data::kinematics::LinkKinematics>();
    const auto& globals = state.components.get<rc::data::kinematics::GlobalTransforms>().transforms;

    Measurement out;
    double mass = 0.0;
    Eigen::Vector3d momentum = Eigen::Vector3d::Zero();
    for (std::size_t i = 1; i < scene.links.size(); ++i) {
        const auto& inertia = inertias[i];
        if (inertia.mass <= 0.0f) continue;
        const auto& v = links.velocities[i];
        out.energy += 0.5 * tarquen_math::spatial::spatial_vec::dot(v, inertia * v);
        // The link frame's rotation and origin in world coordinates.
        const Eigen::Matrix3f to_world = globals[i].rotation.transpose();
        const Eigen::Vector3f com = inertia.center_of_mass();
        const Eigen::Vector3d position = (globals[i].translation + to_world * com).cast<double>();
        const Eigen::Vector3d velocity = (to_world * (v.linear + v.angular.cross(com))).cast<double>();
        out.energy -= inertia.mass * gravity.dot(position);
        mass += inertia.mass;
        out.com += inertia.mass * position;
        momentum += inertia.mass * velocity;
    }
    out.com /= mass;
    out.com_velocity = momentum / mass;
    for (const auto& joint : scene.joints.joints) {
        for (std::uint64_t k = 0; k < joint.num_dof(); ++k) {
            const double qdot = dofs.vel[joint.dof_vel_index + k];
            out.energy += 0.5 * armatures[joint.link - 1] * qdot * qdot;
        }
    }
    for (const auto& spring : scene.dof_springs) {
        const double stretch = dofs.pos[spring.dof_pos_index] - spring.target_pos;
        out.energy += 0.5 * spring.stiffness * stretch * stretch;
    }
    return out;
}

/// How far the world lies beyond its deepest joint limit (radians or
/// metres; 0 inside every limit).
inline float limit_violation(const rc::model::Model& model, const rc::data::InstanceState& state) {
    const auto& limits = model.components().get<rc::model::scene::LowPhyScene>().dof_constraints;
    const auto& dofs = state.components.get<rc::data::kinematics::DofKinematics>();
    float deepest = 0.0f;
    for (const auto& limit : limits.dof_limits) {
        const float q = dofs.pos[limit.dof_pos_index];
        deepest = std::max({deepest, limit.lower - q, q - limit.upper});
    }
    for (const auto& limit : limits.spherical_limits) {
        const auto rotation =
            rc::pipeline::constraints::joint::limit::get_spherical_pos_vel(dofs, limit.dof_vel_index, limit.dof_pos_index);
        if (rotation) deepest = std::max(deepest, rotation->angle - limit.limit);
    }
    return deepest;
}

}  // namespace example_scenes

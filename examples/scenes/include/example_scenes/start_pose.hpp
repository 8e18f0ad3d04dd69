#pragma once

// Starting poses that make the worlds of a batch differ.

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/joint.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/scene.hpp"

#include <Eigen/Geometry>

#include <array>
#include <cstdint>
#include <random>

namespace example_scenes {

/// Bends every joint after the first `fixed_joints` by up to 0.1 rad (a
/// ball joint about a random axis) and sets its velocities to up to
/// `max_speed`, drawn from `seed`; the first joints (a floating base) keep
/// their values.
inline void perturb_pose(const rararerud_core::model::Model& model, rararerud_core::data::kinematics::DofKinematics& dofs,
                         std::uint32_t seed, std::size_t fixed_joints = 2, float max_speed = 3.0f) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> angle(-0.1f, 0.1f), speed(-max_speed, max_speed);
    const auto& joints = model.components().get<rararerud_core::model::scene::LowPhyScene>().joints.joints;
    for (std::size_t j = fixed_joints; j < joints.size(); ++j) {
        const auto& joint = joints[j];
        if (joint.kind == rararerud_core::model::joint::kBall) {
            const Eigen::Vector3f axis = Eigen::Vector3f(angle(random), angle(random), angle(random)).normalized();
            const Eigen::Quaternionf q(Eigen::AngleAxisf(angle(random), axis));
            dofs.set_pos(joint.dof_pos_index, std::array<float, 4>{q.x(), q.y(), q.z(), q.w()});
        } else {
            dofs.pos[joint.dof_pos_index] = angle(random);
        }
        for (std::uint64_t k = 0; k < joint.num_dof(); ++k) dofs.vel[joint.dof_vel_index + k] = speed(random);
    }
}

}  // namespace example_scenes

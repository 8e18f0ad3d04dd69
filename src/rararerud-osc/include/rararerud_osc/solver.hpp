#pragma once

// Operational-space control of one world: the joint torques that drive a
// chain's end effector to a target pose while pulling the joints towards a
// rest configuration in the task's null space. Reads the world's last
// kinematics, mass matrix and bias force; writes nothing.

#include "rararerud_osc/utils.hpp"

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_hl/model/chain.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <vorrik_utils/mem/object.hpp>

#include <array>
#include <span>

namespace rararerud_osc::solver {

struct OscConfig {
    /// Position x, y, z, then orientation x, y, z.
    std::array<float, 6> kp{150.0f, 150.0f, 150.0f, 150.0f, 150.0f, 150.0f};
    float damping_ratio = 1.0f;
    float nullspace_kp = 10.0f;
    /// Carried along; the control law does not read it.
    bool control_ori = true;
    bool uncouple_pos_ori = true;
};

class OscSolver {
public:
    explicit OscSolver(const OscConfig& config);

    /// Orientation rows first, as the Jacobian's.
    const utils::Vector6f& task_kp() const { return task_kp_; }
    const utils::Vector6f& task_kd() const { return task_kd_; }
    const OscConfig& config() const { return config_; }

    /// Torques for the chain's DOFs into `torques` (one per chain DOF), given
    /// the world target position and rotation and the null-space target
    /// `rest` (one per chain DOF). `OscInputError` for a chain without DOFs
    /// or lengths that do not match it; "Mass matrix should be invertible".
    void solve(const rararerud_hl::model::viewer::SceneTreeViewer& viewer,
               const rararerud_hl::model::chain::LinkChain& chain, const Eigen::Vector3f& target_pos,
               const Eigen::Matrix3f& target_rot, std::span<const float> rest,
               const rararerud_core::data::InstanceState& state, std::span<float> torques,
               vorrik_utils::mem::ObjectPools& pools) const;

    /// As `solve`, the rotation given as an axis-angle vector (identity for zero).
    void solve_axisangle(const rararerud_hl::model::viewer::SceneTreeViewer& viewer,
                         const rararerud_hl::model::chain::LinkChain& chain, const Eigen::Vector3f& target_pos,
                         const Eigen::Vector3f& target_axisangle, std::span<const float> rest,
                         const rararerud_core::data::InstanceState& state, std::span<float> torques,
                         vorrik_utils::mem::ObjectPools& pools) const;

private:
    utils::Vector6f task_kp_;
    utils::Vector6f task_kd_;
    OscConfig config_;
};

}  // namespace rararerud_osc::solver

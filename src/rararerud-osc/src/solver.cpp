/*
 * Turns a pose error into joint torques for one chain. Each solve gathers the Jacobian and joint
 * state per chain DOF, forms a desired task acceleration from the gains, weights it by the task
 * inertia and maps it back through the transposed Jacobian, then adds the bias force and the
 * null-space pull. The matrix algebra is left to the utils functions, whose order matters: the
 * mass matrix is inverted before the task inertias, and these yield the projector used last. Work
 * matrices come from the caller's pools, so the solver itself stays unchanged between calls.
 */
#include "rararerud_osc/solver.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/pipeline/forward.hpp>
#include <rararerud_core/pipeline/inertia_force.hpp>
#include <rararerud_ik/utils.hpp>
#include <vorrik_utils/check.hpp>

#include <fmt/format.h>

#include <Eigen/Geometry>

#include <cmath>

namespace rararerud_osc::solver {

namespace {

using rararerud_core::data::InstanceState;

// Per-thread work matrices, kept while the DOF count stays.
struct OscScratch {
    // Each solve overwrites the values it reads, so only the allocations carry over from one call
    // to the next.
    Eigen::MatrixXf jac;
    Eigen::MatrixXf mass;
    Eigen::MatrixXf mass_inv;
    Eigen::LLT<Eigen::MatrixXf> cholesky;
    utils::OpspaceMatrices opspace;
    Eigen::VectorXf pos;
    Eigen::VectorXf vel;
    Eigen::VectorXf rest;
    Eigen::VectorXf torques;
};

}  // namespace

// The config lists position gains first while the Jacobian has its angular rows first, so the two
// halves are swapped here; config_ keeps the original order. Damping is 2·ζ·√kp: kp = 150 with
// ratio 1 gives about 24.5.
OscSolver::OscSolver(const OscConfig& config) : config_(config) {
    const auto& kp = config.kp;
    task_kp_ << kp[3], kp[4], kp[5], kp[0], kp[1], kp[2];
    for (int i = 0; i < 6; ++i) task_kd_[i] = 2.0f * config.damping_ratio * std::sqrt(task_kp_[i]);
}

void OscSolver::solve(const rararerud_hl::model::viewer::SceneTreeViewer& viewer,
                      const rararerud_hl::model::chain::LinkChain& chain, const Eigen::Vector3f& target_pos,
                      const Eigen::Matrix3f& target_rot, std::span<const float> rest, const InstanceState& state,
                      std::span<float> torques, vorrik_utils::mem::ObjectPools& pools) const {
    const std::size_t n = chain.dof_vel_indices.size();
    if (n == 0) throw utils::OscInputError("chain has no degrees of freedom");
    // Positions and velocities have separate index lists, and entry j of both must describe the
    // same joint because the loops below pair them with rest[j].
    if (rest.size() != n || torques.size() != n || chain.dof_pos_indices.size() != n) {
        throw utils::OscInputError(fmt::format(
            "null-space target and torques need one value per chain DOF ({}), got {} and {}", n, rest.size(),
            torques.size()));
    }
    const auto& scene = viewer.scene();
    const auto& dofs = state.components.get<rararerud_core::data::kinematics::DofKinematics>();
    // The mass matrix first: a world that was never stepped lacks it and its
    // joint axes alike, and is told to step.
    const auto& inertia = utils::world_inertia(state);
    const auto& axes = state.components.get<rararerud_core::pipeline::forward::DofWorldAxes>().axes;
    auto scratch = pools.take<OscScratch>();
    OscScratch& s = *scratch;

    const auto pose = rararerud_hl::model::chain::LinkChainRef(chain, viewer).get_end_effector_pose(state);
    const auto ni = static_cast<Eigen::Index>(n);
    s.jac.resize(6, ni);
    s.pos.resize(ni);
    s.vel.resize(ni);
    s.rest.resize(ni);
    for (std::size_t j = 0; j < n; ++j) {
        // Axes are stored as six floats per velocity DOF, so DOF 4 starts at offset 24.
        const auto axis = vorrik_utils::check::slice(axes, 6 * chain.dof_vel_indices[j], 6);
        rararerud_ik::utils::jacobian_column(axis.first<6>(), pose.translation, s.jac.col(static_cast<Eigen::Index>(j)));
        s.vel[static_cast<Eigen::Index>(j)] = vorrik_utils::check::at(dofs.vel, chain.dof_vel_indices[j]);
        s.pos[static_cast<Eigen::Index>(j)] = vorrik_utils::check::at(dofs.pos, chain.dof_pos_indices[j]);
        s.rest[static_cast<Eigen::Index>(j)] = rest[j];
    }
    const utils::Vector6f v = s.jac * s.vel;
    utils::Vector6f x;
    x << utils::orientation_error(target_rot, pose.rotation.toRotationMatrix()), target_pos - pose.translation;
    // This is still an acceleration; it becomes a force only once multiplied by Λ. The damping
    // term opposes the whole end-effector velocity, so the target is treated as standing still.
    const utils::Vector6f f = task_kp_.cwiseProduct(x) - task_kd_.cwiseProduct(v);

    utils::chain_mass_matrix(scene, chain, inertia.mass_matrix, s.mass);
    utils::invert_mass_matrix(s.mass, s.cholesky, s.mass_inv);
    utils::Vector6f w;
    // The uncoupled form ignores the inertia between rotation and translation, so an orientation
    // error asks for a pure moment and a position error for a pure force. Either branch fills the
    // projector needed below.
    if (config_.uncouple_pos_ori) {
        utils::opspace_matrices_uncoupled(s.mass_inv, s.jac, s.opspace);
        w << s.opspace.lambda_orientation * f.head<3>(), s.opspace.lambda_position * f.tail<3>();
    } else {
        utils::opspace_matrices_coupled(s.mass_inv, s.jac, s.opspace);
        w = s.opspace.lambda * f;
    }
    s.torques.noalias() = s.jac.transpose() * w;
    for (std::size_t j = 0; j < n; ++j) {
        // The bias force is added in full, outside the projector, so the null-space step cannot
        // remove any of it.
        s.torques[static_cast<Eigen::Index>(j)] += vorrik_utils::check::at(inertia.bias_force, chain.dof_vel_indices[j]);
    }
    utils::add_nullspace_torques(s.mass, s.opspace.nullspace, s.rest, s.pos, s.vel, config_.nullspace_kp, s.torques);
    // The caller's span is written only here, so an exception from any earlier step leaves its
    // previous torques in place.
    for (std::size_t j = 0; j < n; ++j) torques[j] = s.torques[static_cast<Eigen::Index>(j)];
}

void OscSolver::solve_axisangle(const rararerud_hl::model::viewer::SceneTreeViewer& viewer,
                                const rararerud_hl::model::chain::LinkChain& chain, const Eigen::Vector3f& target_pos,
                                const Eigen::Vector3f& target_axisangle, std::span<const float> rest,
                                const InstanceState& state, std::span<float> torques,
                                vorrik_utils::mem::ObjectPools& pools) const {
    // The vector's length is the angle and its direction the axis: (0, 0, 0.1) turns 0.1 rad about
    // z. Zero length has no direction, and dividing by it would fill the rotation with NaN.
    const float angle = target_axisangle.norm();
    const Eigen::Matrix3f rot = angle == 0.0f ? Eigen::Matrix3f::Identity()
                                              : Eigen::AngleAxisf(angle, target_axisangle / angle).toRotationMatrix();
    solve(viewer, chain, target_pos, rot, rest, state, torques, pools);
}

}  // namespace rararerud_osc::solver

/*
 * Solves for joint torques on a simulated arm and checks them against values taken from the same
 * state or from a second solve, so no reference torques are stored. A test first calls
 * settle_state, because the solver reads the mass matrix and bias force that stepping leaves in
 * the state. It then solves either through torques or directly on the solver. Where no null-space
 * pull is wanted, the joint positions from chain_pos are passed back as the null-space target.
 */
#include "test_support/ik_arm.hpp"

#include <rararerud_core/data/dynamics.hpp>
#include <rararerud_core/pipeline/inertia_force.hpp>
#include <rararerud_osc/solver.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace rararerud_ik::testing;
using rararerud_core::pipeline::inertia_force::InertiaMatrixBiasForce;
using rararerud_osc::solver::OscConfig;
using rararerud_osc::solver::OscSolver;
using rararerud_osc::utils::OscInputError;

auto& pools() { return vorrik_utils::mem::mem_pool(); }

// The arm stepped once at `q`, so that its state holds a mass matrix and bias force.
void settle_state(Arm& arm, std::span<const float> q) {
    // The first forward pass gives the step link poses that match `q`.
    arm.world.dofs().pos.assign(q.begin(), q.end());
    arm.world.forward();
    arm.world.step();
    // The step can leave the joints moving and slightly away from `q`. Zeroing the velocities
    // takes damping out of later torques, and the second forward pass brings the link poses in
    // line with the positions the step left. Tests therefore read pose and positions back from the
    // state instead of assuming `q`.
    arm.world.dofs().vel.assign(arm.world.dofs().vel.size(), 0.0f);
    arm.world.forward();
}

std::vector<float> torques(const OscSolver& solver, Arm& arm, const Pose& target, std::span<const float> rest) {
    // The solver wants one torque per chain DOF, and `rest` must have that same length.
    std::vector<float> out(arm.chain.dof_vel_indices.size());
    solver.solve(arm.viewer, arm.chain, target.translation, target.rotation.toRotationMatrix(), rest,
                 arm.world.world.state, out, pools());
    return out;
}

std::vector<float> chain_pos(Arm& arm) {
    return LinkChainRef(arm.chain, arm.viewer).get_joint_pos(arm.world.world.state);
}

TEST(OscSolver, AtTheTargetAtRestOnlyTheBiasForceRemains) {
    Arm arm;
    settle_state(arm, kArmStart);
    const Pose here = LinkChainRef(arm.chain, arm.viewer).get_end_effector_pose(arm.world.world.state);
    const auto tau = torques(OscSolver(OscConfig{}), arm, here, chain_pos(arm));
    const auto& bias = arm.world.world.state.components.get<InertiaMatrixBiasForce>().bias_force;
    // Torques are in chain order while the bias force is in world DOF order, hence the index
    // lookup. Equality is exact because zero pose error, velocity and null-space offset add
    // nothing to the bias.
    for (std::size_t j = 0; j < tau.size(); ++j) EXPECT_EQ(tau[j], bias.at(arm.chain.dof_vel_indices[j])) << j;
}

TEST(OscSolver, NullSpaceTargetActsOnSevenDofsAndNotOnFour) {
    // Without a start link the chain has seven DOFs, so a six-dimensional task leaves at least one
    // free joint motion. Starting at l4 leaves four, and away from a singular pose those have no
    // motion the task does not see.
    for (const auto& [start, acts] : {std::pair<std::optional<std::string>, bool>{std::nullopt, true}, {"l4", false}}) {
        Arm arm(arm_world(), "hand", start);
        settle_state(arm, kArmStart);
        const Pose here = LinkChainRef(arm.chain, arm.viewer).get_end_effector_pose(arm.world.world.state);
        const std::vector<float> rest = chain_pos(arm);
        std::vector<float> moved = rest;
        for (float& v : moved) v += 0.5f;
        const OscSolver solver{OscConfig{}};
        const auto a = torques(solver, arm, here, rest);
        const auto b = torques(solver, arm, here, moved);
        float largest = 0.0f;
        // Both solves share state and target pose, so bias and task torques cancel and the
        // difference comes from the null-space target alone.
        for (std::size_t j = 0; j < a.size(); ++j) largest = std::max(largest, std::abs(a[j] - b[j]));
        if (acts) {
            EXPECT_GT(largest, 0.01f);
        } else {
            EXPECT_EQ(a.size(), 4u);
            EXPECT_LT(largest, 1e-3f);
        }
    }
}

TEST(OscSolver, OrientationFlagAndZeroAxisAngleChangeNothing) {
    Arm arm;
    settle_state(arm, kArmStart);
    const Eigen::Vector3f goal(0.3f, 0.1f, 0.8f);
    const std::vector<float> rest(7, 0.0f);
    OscConfig config;
    std::vector<float> with(7), without(7), axisangle(7);
    OscSolver(config).solve(arm.viewer, arm.chain, goal, Eigen::Matrix3f::Identity(), rest, arm.world.world.state, with,
                            pools());
    config.control_ori = false;
    OscSolver(config).solve(arm.viewer, arm.chain, goal, Eigen::Matrix3f::Identity(), rest, arm.world.world.state,
                            without, pools());
    // A zero axis-angle vector is the identity rotation, so this must match the matrix form bit
    // for bit.
    OscSolver(config).solve_axisangle(arm.viewer, arm.chain, goal, Eigen::Vector3f::Zero(), rest, arm.world.world.state,
                                      axisangle, pools());
    EXPECT_EQ(with, without);
    EXPECT_EQ(with, axisangle);
}

TEST(OscSolver, BadInputsAndASingularMassMatrixRaiseAndWriteNothing) {
    Arm arm;
    settle_state(arm, kArmStart);
    const OscSolver solver{OscConfig{}};
    const std::vector<float> rest(7, 0.0f);
    // Returns the outcome as text. The "input: " prefix marks OscInputError, so the expected
    // strings also check which kind of error was raised.
    const auto failure = [&](const rararerud_hl::model::chain::LinkChain& chain, std::span<const float> r,
                             const rararerud_core::data::InstanceState& state) -> std::string {
        // Filled with 42 so that a torque written before the throw would show up in the handler
        // below.
        std::vector<float> out(chain.dof_vel_indices.size(), 42.0f);
        try {
            solver.solve(arm.viewer, chain, Eigen::Vector3f::Zero(), Eigen::Matrix3f::Identity(), r, state, out, pools());
        } catch (const OscInputError& e) {
            return fmt::format("input: {}", e.what());
        } catch (const vorrik_utils::Error& e) {
            for (const float v : out) EXPECT_EQ(v, 42.0f);
            return e.what();
        }
        return "solved";
    };
    EXPECT_EQ(failure(LinkChain{}, {}, arm.world.world.state), "input: chain has no degrees of freedom");
    EXPECT_EQ(failure(arm.chain, std::span(rest).first(6), arm.world.world.state),
              "input: null-space target and torques need one value per chain DOF (7), got 6 and 7");
    // The zeros go into a copy, which leaves the arm's own state usable for the last check. An
    // all-zero matrix fails Cholesky factorisation at its first pivot.
    auto singular = arm.world.world.state;
    auto& mass = singular.components.get_mut<InertiaMatrixBiasForce>().mass_matrix;
    mass.assign(mass.size(), 0.0f);
    EXPECT_EQ(failure(arm.chain, rest, singular), "Mass matrix should be invertible");
    // The same solver must still work after its earlier failures.
    EXPECT_EQ(failure(arm.chain, rest, arm.world.world.state), "solved");
}

}  // namespace

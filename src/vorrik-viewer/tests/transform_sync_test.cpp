/*
 * Checks that apply_world_data writes the given states to the instances by index and then
 * recomputes the link frames. Each test builds a simulation, hands over a list of states, and
 * reads back the result, which holds either Applied or an error message, together with the
 * instances and, where it matters, the log.
 */
#include <vorrik_viewer/viewer/transform_sync.hpp>

#include "test_support/simulator/app_fixture.hpp"

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace vorrik_viewer::viewer::transform_sync {
namespace {

using rararerud_core::data::InstanceState;
using vorrik_log::testing::LogCapture;
using zirivirid::testing::dofs;
using zirivirid::testing::GlobalTransforms;

/// A state of the pendulum with its upper hinge at `angle`.
InstanceState turned(rararerud::rararerud::RarareRud& sim, float angle) {
    // A copy, so turning the hinge leaves the simulation itself untouched until the state is
    // applied.
    InstanceState state = sim.instances.items[0].state;
    state.components.get_mut<zirivirid::testing::DofKinematics>().pos[0] = angle;
    return state;
}

/// Whether some link's frame lies at `at` in the first world.
bool link_at(rararerud::rararerud::RarareRud& sim, const Eigen::Vector3f& at) {
    // Reads the stored frames without recomputing them, so they show the angles of the last
    // forward kinematics. isApprox is relative to the vectors' lengths, so this does not suit a
    // point at the origin.
    for (const auto& transform : sim.instances.items[0].state.components.get<GlobalTransforms>().transforms)
        if (transform.translation.isApprox(at, 1e-4f)) return true;
    return false;
}

TEST(ApplyWorldData, StatesBeyondTheInstancesAreDroppedWithAWarningEachAndKinematicsFollow) {
    rararerud::rararerud::RarareRud sim = zirivirid::testing::simulation(zirivirid::testing::pendulum());
    sim.forward_kinematics();
    const Eigen::Vector3f elbow_turned(-1, 0, 0);
    // Shows that no link is there beforehand, so the later check cannot pass by accident.
    ASSERT_FALSE(link_at(sim, elbow_turned));
    std::vector<InstanceState> states;
    states.push_back(turned(sim, std::numbers::pi_v<float> / 2));
    // Index 1 has no instance to go to. Its angle differs from the first, so writing it to
    // instance 0 would fail the check below.
    states.push_back(turned(sim, 1.0f));
    const LogCapture log(kLogTarget);
    ASSERT_TRUE(std::holds_alternative<Applied>(apply_world_data(std::move(states), sim)));
    EXPECT_FLOAT_EQ(dofs(sim.instances.items[0]).pos[0], std::numbers::pi_v<float> / 2);
    // The lower hinge sits 1 m below the upper one: turned a quarter about y it is at -x.
    EXPECT_TRUE(link_at(sim, elbow_turned));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Tried to update instance #1 but only 1 instances exist",
                                                        "Data updated in RarareRud, visuals will sync automatically"}));
}

TEST(ApplyWorldData, AnEmptyListStillRunsForwardKinematics) {
    rararerud::rararerud::RarareRud sim = zirivirid::testing::simulation(zirivirid::testing::pendulum());
    sim.forward_kinematics();
    // Writing the joint directly leaves the link frames stale, so only the recomputation inside
    // apply_world_data can bring the elbow to -x.
    dofs(sim.instances.items[0]).pos[0] = std::numbers::pi_v<float> / 2;
    const LogCapture log(kLogTarget);
    ASSERT_TRUE(std::holds_alternative<Applied>(apply_world_data({}, sim)));
    EXPECT_TRUE(link_at(sim, Eigen::Vector3f(-1, 0, 0)));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Data updated in RarareRud, visuals will sync automatically"});
}

TEST(ApplyWorldData, WithoutAModelNothingChanges) {
    // No model is set, so even a list with one state must come back as a message.
    rararerud::rararerud::RarareRud sim;
    std::vector<InstanceState> states(1);
    const ApplyResult result = apply_world_data(std::move(states), sim);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), "No physics model loaded in RarareRud");
    EXPECT_TRUE(sim.instances.items.empty());
}

}  // namespace
}  // namespace vorrik_viewer::viewer::transform_sync

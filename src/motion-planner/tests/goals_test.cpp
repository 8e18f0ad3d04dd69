#include "arm_scene.hpp"

#include <motion_planner/goals/joint.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace motion_planner::testing {
namespace {

constexpr float kHalfPi = 1.5707964f;

Eigen::Vector3f elbow_at(float shoulder) { return {0.5f * std::cos(shoulder), 0.5f * std::sin(shoulder), 0.0f}; }

TEST(Planner, EndEffectorPoseFollowsTheChain) {
    ArmScene scene;
    Planner planner(scene.world.model, scene.chain);
    PlanState state(scene.context);
    for (const float shoulder : {0.0f, kHalfPi, -2.0f}) {
        for (const float elbow : {0.0f, 1.0f}) {
            const auto pose = planner.end_effector_pose(scene.context, state, std::vector<float>{shoulder, elbow});
            EXPECT_TRUE(pose.translation.isApprox(elbow_at(shoulder), 1e-5f)) << shoulder << " " << elbow;
            EXPECT_NEAR(Eigen::AngleAxisf(pose.rotation).angle(), std::fabs(std::remainder(shoulder + elbow, 2.0f * kPi)),
                        1e-4f);
        }
    }
}

TEST(JointGoal, SuccessfulPlansCarryTheRequestedEndEffectorWaypoints) {
    ArmScene scene;
    Planner planner(scene.world.model, scene.chain);
    planner.end_effector_waypoints = EndEffectorWaypointOptions{512, 0.05f};
    planner.return_trajectory_end_effector_waypoints = true;
    PlanState state(scene.context);
    const float goal_shoulder = -2.5f;
    const auto result = planner.plan(JointGoal{{goal_shoulder, 0.2f}}, scene.context, state);
    ASSERT_EQ(result.status, PlanningStatus::Success);
    ASSERT_TRUE(result.end_effector_waypoints && result.trajectory_end_effector_waypoints);
    const auto& ee = *result.end_effector_waypoints;
    ASSERT_EQ(ee.size() % 3, 0u);
    const std::size_t m = ee.size() / 3;
    const float length = result.path->length(planner.joint_space());
    EXPECT_EQ(m, static_cast<std::size_t>(std::ceil(length / 0.05f)) + 1);
    EXPECT_TRUE(Eigen::Vector3f(ee[0], ee[1], ee[2]).isApprox(elbow_at(0.0f), 1e-5f));
    EXPECT_TRUE(Eigen::Vector3f(ee[3 * m - 3], ee[3 * m - 2], ee[3 * m - 1]).isApprox(elbow_at(goal_shoulder), 1e-4f));
    EXPECT_EQ(result.trajectory_end_effector_waypoints->size(), 3 * result.trajectory->points().size());
    EXPECT_GE(result.timings.entries[PlanningTimings::Total].seconds(),
              result.timings.entries[PlanningTimings::EndEffectorPathSampling].seconds());

    const auto failed = planner.plan(JointGoal{{kHalfPi, 0.0f}}, scene.context, state);
    EXPECT_EQ(failed.status, PlanningStatus::GoalInCollision);
    EXPECT_FALSE(failed.end_effector_waypoints);
    EXPECT_FALSE(failed.trajectory_end_effector_waypoints);
}

}  // namespace
}  // namespace motion_planner::testing

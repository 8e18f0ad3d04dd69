/*
 * Exercises whole planning requests on a two-joint arm, from joint goals and Cartesian point goals
 * to the statuses and reports that come back. A test builds a scene, a planner from its model and
 * chain, and a PlanState from the same context that is later passed to the call; one state may
 * serve several plans in turn. Expected positions come from a closed formula instead of the
 * planner's own kinematics. Where a goal pose must be reached, the trajectory is also rechecked in
 * a second scene that the planner was not given.
 */
#include "test_support/arm_scene.hpp"

#include <motion_planner/goals/cartesian_point.hpp>
#include <motion_planner/goals/joint.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace motion_planner::testing {
namespace {

constexpr float kHalfPi = 1.5707964f;

// The end-effector frame sits at the elbow, on a circle of radius 0.5 around the base, so its
// position depends on the shoulder alone. For a shoulder of 0 this gives (0.5, 0, 0).
Eigen::Vector3f elbow_at(float shoulder) { return {0.5f * std::cos(shoulder), 0.5f * std::sin(shoulder), 0.0f}; }

TEST(Planner, EndEffectorPoseFollowsTheChain) {
    ArmScene scene;
    Planner planner(scene.world.model, scene.chain);
    PlanState state(scene.context);
    for (const float shoulder : {0.0f, kHalfPi, -2.0f}) {
        for (const float elbow : {0.0f, 1.0f}) {
            const auto pose = planner.end_effector_pose(scene.context, state, std::vector<float>{shoulder, elbow});
            EXPECT_TRUE(pose.translation.isApprox(elbow_at(shoulder), 1e-5f)) << shoulder << " " << elbow;
            // The elbow shows up only in the rotation. AngleAxisf reports an angle between 0 and
            // π, so the sum is reduced to [-π, π] and its sign dropped: -2 + 1 gives 1.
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
    // Waypoints are spaced by joint-space length, not by distance in the world, and both ends are
    // included. A path of length 2.51 gives ceil(50.2) + 1 = 52 points.
    EXPECT_EQ(m, static_cast<std::size_t>(std::ceil(length / 0.05f)) + 1);
    EXPECT_TRUE(Eigen::Vector3f(ee[0], ee[1], ee[2]).isApprox(elbow_at(0.0f), 1e-5f));
    // The array is flat, three floats to a point, so the last point starts at 3 * m - 3.
    EXPECT_TRUE(Eigen::Vector3f(ee[3 * m - 3], ee[3 * m - 2], ee[3 * m - 1]).isApprox(elbow_at(goal_shoulder), 1e-4f));
    EXPECT_EQ(result.trajectory_end_effector_waypoints->size(), 3 * result.trajectory->points().size());
    EXPECT_GE(result.timings.entries[PlanningTimings::Total].seconds(),
              result.timings.entries[PlanningTimings::EndEffectorPathSampling].seconds());

    // The waypoint options are still on and the state has just served a successful plan, yet a
    // failed plan must carry neither waypoint array, not even the earlier one.
    const auto failed = planner.plan(JointGoal{{kHalfPi, 0.0f}}, scene.context, state);
    EXPECT_EQ(failed.status, PlanningStatus::GoalInCollision);
    EXPECT_FALSE(failed.end_effector_waypoints);
    EXPECT_FALSE(failed.trajectory_end_effector_waypoints);
}

// Builds the goal shared by the Cartesian tests. Without a yaw, free_orientation keeps its
// default; with one, the orientation is pinned to a rotation about z. The IK tolerance is ten
// times tighter than the goal's position tolerance, which leaves room for error between the IK
// solution and the pose finally measured.
CartesianPointPlanGoal point_goal(const Eigen::Vector3f& position, std::optional<float> yaw = std::nullopt) {
    CartesianPointPlanGoal goal;
    goal.target_position = position;
    goal.position_tolerance = 1e-3f;
    goal.ik.tolerance = 1e-4f;
    goal.ik_seed_state = 42 ^ kIkSeedSalt;
    if (yaw) {
        goal.free_orientation = false;
        goal.orientation_tolerance = 1e-2f;
        goal.target_orientation = Eigen::Quaternionf(Eigen::AngleAxisf(*yaw, Eigen::Vector3f::UnitZ()));
    }
    return goal;
}

TEST(CartesianPointPlanGoal, ReachesThePoseFreeOfCollisionWithinTolerance) {
    ArmScene scene(0.03f);
    ArmScene truth;
    Planner planner(scene.world.model, scene.chain);
    planner.max_goal_attempts = 12;
    PlanState state(scene.context);
    // The elbow just beside the plate: a straight forearm would cross it.
    const struct {
        Eigen::Vector3f position;
        // With a yaw the elbow angle is fixed too, because yaw is shoulder plus elbow. In the
        // second case the shoulder is at -π/2 - 0.1 and the yaw at -π/2 - 0.6, which leaves an
        // elbow of -0.5.
        std::optional<float> yaw;
    } cases[] = {{elbow_at(-kHalfPi + 0.1f), std::nullopt}, {elbow_at(-kHalfPi - 0.1f), -kHalfPi - 0.6f}, {elbow_at(2.0f), std::nullopt}};
    for (const auto& c : cases) {
        const auto goal = point_goal(c.position, c.yaw);
        const auto result = planner.plan(goal, scene.context, state);
        ASSERT_EQ(status_code(result.status), "success") << c.position.transpose();
        ASSERT_TRUE(result.goal_configuration && result.diagnostics && result.trajectory);
        EXPECT_EQ(result.diagnostics->num_ik_candidates, 64u);
        EXPECT_GE(result.diagnostics->num_planning_attempts, 1u);
        const auto end = result.trajectory->points().back().positions;
        const auto pose = planner.end_effector_pose(scene.context, state, end);
        // Mind the order: the target is given as orientation then position, while the errors come
        // back as position then orientation.
        const auto [p, o] = pose_error_components({goal.target_orientation, goal.target_position}, pose);
        EXPECT_LE(p, goal.position_tolerance);
        if (c.yaw) {
            EXPECT_LE(o, goal.orientation_tolerance);
        }
        // Samples between the trajectory points are checked as well, since two free points say
        // nothing about the motion joining them.
        EXPECT_TRUE(truth.all_free(result.trajectory->sample_positions(100000, 0.0005f), planner.joint_space(), 0.005f));
    }
}

TEST(CartesianPointPlanGoal, StatusesAsATable) {
    const struct {
        const char* name;
        CartesianPointPlanGoal goal;
        // Zero forbids every attempt, whereas nullopt leaves the budget unset and must still let a
        // reachable goal succeed.
        std::optional<std::uint64_t> max_goal_attempts;
        const char* status;
    } cases[] = {
        {"out of reach", point_goal({1.5f, 0.0f, 0.0f}), 12, "ik_failed"},
        // The forearm can only lie along +y, into post_a.
        {"every solution in collision", point_goal(elbow_at(kHalfPi), kHalfPi), 12, "all_goals_in_collision"},
        {"no attempts allowed", point_goal(elbow_at(2.0f)), 0, "goal_attempt_budget_exceeded"},
        {"reachable", point_goal(elbow_at(2.0f)), std::nullopt, "success"},
    };
    for (const auto& c : cases) {
        ArmScene scene;
        Planner planner(scene.world.model, scene.chain);
        planner.max_goal_attempts = c.max_goal_attempts;
        PlanState state(scene.context);
        const auto result = planner.plan(c.goal, scene.context, state);
        EXPECT_EQ(status_code(result.status), c.status) << c.name;
        ASSERT_TRUE(result.diagnostics) << c.name;
        const auto& d = *result.diagnostics;
        EXPECT_LE(d.rejected_collision_candidates.size(), 8u);
        // The list of rejected candidates is capped at eight. With 60 converged and 57 free it
        // holds 3; with 64 converged and none free it holds 8, not 64. The subtraction is
        // unsigned, so it relies on free candidates being a subset of the converged ones.
        EXPECT_EQ(d.rejected_collision_candidates.size(),
                  std::min<std::size_t>(8, d.num_converged_candidates - d.num_collision_free_candidates))
            << c.name;
        // An empty optional does not compare equal to 0, so this applies to the "no attempts
        // allowed" row and not to the row without a budget.
        if (c.max_goal_attempts == 0u) {
            EXPECT_EQ(d.num_planning_attempts, 0u);
        }
    }
}

TEST(CartesianPointPlanGoal, AStartInCollisionHasNoDiagnostics) {
    ArmScene scene;
    // The shoulder must be moved before the snapshot is taken. The scene's own context already
    // exists by now, so a new context is built from the edited state, and PlanState has to be made
    // from that one.
    scene.world.dofs().pos.at(scene.chain.dof_pos_indices[0]) = kHalfPi;
    const auto snapshot = PlanningSceneSnapshot::from_data(scene.world.model, scene.world.world.state);
    const PlanContext context(scene.world.model, scene.chain, snapshot);
    Planner planner(scene.world.model, scene.chain);
    PlanState state(context);
    const auto result = planner.plan(point_goal(elbow_at(2.0f)), context, state);
    EXPECT_EQ(status_code(result.status), "start_in_collision");
    // The failed rows of the status table do carry diagnostics; a bad start reports a collision
    // failure instead, marked as not being the goal's.
    EXPECT_FALSE(result.diagnostics);
    ASSERT_TRUE(result.collision_failure);
    EXPECT_FALSE(result.collision_failure->is_goal);
}

}  // namespace
}  // namespace motion_planner::testing

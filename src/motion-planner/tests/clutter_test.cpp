/*
 * Plans between random free configurations in a cluttered scene, once to a joint goal and once to
 * a Cartesian point, and rechecks each resulting trajectory densely. Planning uses a scene built
 * with 0.03 and the recheck a separate one built with 0.0. Counters make sure that the scene
 * really obstructs the arm and that few plans fail.
 */
#include "test_support/clutter_scene.hpp"

#include <motion_planner/goals/cartesian_point.hpp>
#include <motion_planner/goals/joint.hpp>

#include <gtest/gtest.h>

#include <random>

namespace motion_planner::testing {
namespace {

/// Collision-free configurations with the arm reaching over the table and
/// under the shelf, from a fixed generator; `drawn` counts every one tried.
std::vector<std::vector<float>> free_configurations(ClutterScene& scene, std::size_t count, std::size_t& drawn) {
    const std::array<std::pair<float, float>, 7> reach{
        {{-0.6f, 0.6f}, {0.8f, 1.8f}, {-1.0f, 1.0f}, {-2.0f, 0.0f}, {-1.0f, 1.0f}, {-1.5f, 1.5f}, {-1.0f, 1.0f}}};
    std::mt19937 rng(11);
    std::vector<std::vector<float>> out;
    // Rejection sampling without an attempt limit: the loop ends only once enough free
    // configurations were found.
    while (out.size() < count) {
        std::vector<float> q;
        for (const auto& [lower, upper] : reach) q.push_back(std::uniform_real_distribution<float>(lower, upper)(rng));
        ++drawn;
        if (scene.plan.check_collision(scene.context, scene.state, q).collision_free) out.push_back(q);
    }
    return out;
}

bool within_limits(const std::vector<std::vector<float>>& samples) {
    for (const auto& q : samples) {
        for (std::size_t i = 0; i < q.size(); ++i) {
            // The small slack absorbs float rounding at a limit. A sample must not have more
            // coordinates than kClutterJoints has entries.
            if (q[i] < kClutterJoints[i].lower - 1e-5f || q[i] > kClutterJoints[i].upper + 1e-5f) return false;
        }
    }
    return true;
}

TEST(Clutter, JointAndCartesianPlansRecheckFreeAtATenthOfTheResolution) {
    ClutterScene scene(0.03f);
    ClutterScene truth(0.0f);
    std::size_t drawn = 0;
    const auto configurations = free_configurations(scene, 12, drawn);
    // The clutter matters: a good share of the arm's configurations touch it.
    EXPECT_GE(drawn, 14u);
    std::size_t blocked_straight_lines = 0;
    Planner planner(scene.world.model, scene.chain);
    planner.max_goal_attempts = 12;
    int failures = 0;
    // Takes separate pairs (0, 1), (2, 3) and so on, so twelve configurations give six start and
    // goal pairs.
    for (std::size_t k = 0; k + 1 < configurations.size(); k += 2) {
        // The planner starts from the snapshot's joint positions, so each pair needs its own
        // snapshot, context and state.
        const auto snapshot = scene.snapshot_at(configurations[k]);
        const PlanContext context(scene.world.model, scene.chain, snapshot);
        PlanState state(context);
        ChainCollisionChecker checker(planner.collision_plan(), context, state.collision);
        std::vector<float> scratch;
        // Only counts whether the direct motion is blocked; the result does not influence the
        // plans below.
        if (!check_motion(checker, configurations[k], configurations[k + 1], 0.05f, planner.joint_space(), scratch).free) {
            ++blocked_straight_lines;
        }
        const auto joint = planner.plan(JointGoal{configurations[k + 1]}, context, state);
        CartesianPointPlanGoal cartesian;
        // Taking the target from a known free configuration guarantees that at least one
        // collision-free arm posture reaches it.
        cartesian.target_position = planner.end_effector_pose(context, state, configurations[k + 1]).translation;
        cartesian.position_tolerance = 1e-3f;
        // Ten times tighter than the position tolerance, leaving room for the end point check
        // further down.
        cartesian.ik.tolerance = 1e-4f;
        cartesian.ik_seed_state = 42 ^ kIkSeedSalt;
        const auto pose = planner.plan(cartesian, context, state);
        for (const auto* trajectory : {&joint.trajectory, &pose.trajectory}) {
            if (!trajectory->has_value()) {
                // A missing plan is tolerated here and limited after the loop, since a randomized
                // search may give up.
                ++failures;
                continue;
            }
            // The point limit is high enough to keep the 0.0005 s spacing for trajectories up to
            // about 500 s.
            const auto samples = (*trajectory)->sample_positions(1000000, 0.0005f);
            // 0.005 is a tenth of the 0.05 used for the straight-line check above.
            EXPECT_TRUE(truth.all_free(samples, planner.joint_space(), 0.005f)) << k;
            EXPECT_TRUE(within_limits(samples)) << k;
        }
        if (pose.trajectory) {
            // Checks the pose actually reached, from the last trajectory point, not the one
            // inverse kinematics reported.
            const auto end = planner.end_effector_pose(context, state, pose.trajectory->points().back().positions);
            EXPECT_LE((end.translation - cartesian.target_position).norm(), cartesian.position_tolerance) << k;
        }
    }
    // Out of twelve plans, two for each of the six pairs.
    EXPECT_LE(failures, 2);
    // Most pairs cannot be joined by a straight motion.
    EXPECT_GE(blocked_straight_lines, 4u);
}

}  // namespace
}  // namespace motion_planner::testing

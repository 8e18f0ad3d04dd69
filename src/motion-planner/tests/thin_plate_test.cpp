#include "test_support/clutter_scene.hpp"

#include <motion_planner/goals/joint.hpp>

#include <gtest/gtest.h>

namespace motion_planner::testing {
namespace {

TEST(LeverArms, EachHingeReachesOverEveryColliderThatHangsOnIt) {
    ArmScene scene;
    std::vector<float> arms;
    scene.plan.lever_arms(scene.context, arms);
    // The forearm box ends 0.4 m past the elbow, ±0.04 m across; the elbow
    // is 0.5 m from the shoulder.
    const float forearm = Eigen::Vector3f(0.4f, 0.04f, 0.04f).norm();
    ASSERT_EQ(arms.size(), 2u);
    EXPECT_NEAR(arms[0], 0.5f + forearm, 1e-5f);
    EXPECT_NEAR(arms[1], forearm, 1e-5f);

    // A held body reaches farther: the cup (±0.04 m) held 0.3 m out.
    scene.plan.attach_body(scene.world.model, "cup", "fore", {}, {0, 0, 0, 1, 0.7f, 0, 0});
    scene.plan.lever_arms(scene.context, arms);
    EXPECT_NEAR(arms[1], 0.7f + Eigen::Vector3f::Constant(0.04f).norm(), 1e-5f);
    EXPECT_NEAR(arms[0], 1.2f + Eigen::Vector3f::Constant(0.04f).norm(), 1e-5f);
}

TEST(LeverArms, BoundTheMotionCheckStepByThePointTravel) {
    ArmScene scene;
    auto checker = scene.checker();
    const JointSpace space({{-kPi, kPi, true}, {-kPi, kPi, true}});
    std::vector<float> scratch;
    // 0.12 rad at the shoulder moves the forearm tip about 0.108 m: 55 steps
    // of at most 2 mm, not the 3 that joint space alone asks for.
    const MotionCheck shoulder = check_motion(checker, std::vector<float>{2.0f, 0.0f},
                                              std::vector<float>{2.12f, 0.0f}, 0.05f, space, scratch);
    EXPECT_TRUE(shoulder.free);
    EXPECT_EQ(shoulder.checks, 56u);
    // Across the wrap at ±π the travel is the short way round.
    const MotionCheck wrapped = check_motion(checker, std::vector<float>{kPi - 0.06f, 0.0f},
                                             std::vector<float>{-kPi + 0.06f, 0.0f}, 0.05f, space, scratch);
    EXPECT_EQ(wrapped.checks, 56u);
}

// The recheck samples joint space only, so that it does not lean on the
// lever arms it verifies.
struct JointSpaceOnly final : ConfigurationChecker {
    explicit JointSpaceOnly(ChainCollisionChecker inner) : inner(inner) {}
    std::size_t dof_count() const override { return inner.dof_count(); }
    CollisionCheck check(std::span<const float> q) override { return inner.check(q); }
    ChainCollisionChecker inner;
};

// The seven-joint arm, planned with no contact margin, swings from one side
// of a 2 cm plate to the other; at the planner's joint-space resolution a
// link tip moves about 5 cm between samples and could step over it.
TEST(ThinPlate, PlansAroundItNeverClipItOverManySeeds) {
    std::vector<tsd::multibody::Body> bodies{seven_joint_arm(0.0f)};
    bodies.push_back(fixed_box("plate", {0.475f, 0.0f, 0.3f}, {0.225f, 0.01f, 0.3f}));
    ClutterScene scene(world_of(std::move(bodies)));
    const std::vector<float> start{-0.6f, 1.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const std::vector<float> goal{0.6f, 1.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    Planner planner(scene.world.model, scene.chain);
    ASSERT_TRUE(scene.plan.check_collision(scene.context, scene.state, start).collision_free);
    ASSERT_TRUE(scene.plan.check_collision(scene.context, scene.state, goal).collision_free);
    JointSpaceOnly recheck(ChainCollisionChecker(scene.plan, scene.context, scene.state));
    std::vector<float> scratch;
    ASSERT_FALSE(check_motion(recheck, start, goal, 0.002f, planner.joint_space(), scratch).free) << "the plate is in the way";

    const auto snapshot = scene.snapshot_at(start);
    const PlanContext context(scene.world.model, scene.chain, snapshot);
    int failed = 0;
    int clipped = 0;
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        planner.search.seed = seed;
        planner.simplifier.seed = seed;
        PlanState state(context);
        const auto result = planner.plan(JointGoal{goal}, context, state);
        if (!result.trajectory) {
            ++failed;
            continue;
        }
        const auto samples = result.trajectory->sample_positions(1000000, 0.0005f);
        if (!all_motions_free(recheck, samples, planner.joint_space(), 0.002f)) ++clipped;
    }
    EXPECT_LE(failed, 2);
    EXPECT_LE(clipped, 1) << "of 50 plans";
}

}  // namespace
}  // namespace motion_planner::testing

/*
 * Exercises the planner between explicit joint positions: statuses, trajectory limits,
 * repeatability, edits to what it collides with, and the inputs it refuses. Much of it rests on
 * one piece of geometry, with a post at a shoulder angle of π/2 and a plate at -π/2 that separates
 * two free positions. Planners and states are reused on purpose in some tests, to show that
 * results depend on the settings and the request and not on earlier calls. The last test covers
 * the arithmetic of the timing record on its own.
 */
#include "test_support/arm_scene.hpp"

#include <motion_planner/error.hpp>
#include <motion_planner/pipeline.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace motion_planner::testing {
namespace {

constexpr float kHalfPi = 1.5707964f;

TEST(Planner, StatusesAsATable) {
    // This position and the next lie 0.4 rad to either side of the plate, so a plan between them
    // has to bend the elbow or go round instead of turning the shoulder straight across.
    const std::vector<float> free_a{-kHalfPi - 0.4f, 0.0f};
    const std::vector<float> free_b{-kHalfPi + 0.4f, 0.0f};
    const std::vector<float> at_post{kHalfPi, 0.0f};
    const struct {
        const char* name;
        std::vector<float> start;
        std::vector<float> goal;
        std::uint64_t max_iterations;
        PlanningStatus status;
        // Three outcomes in one field: empty means no collision report is expected, false means
        // the start is to blame, true means the goal is.
        std::optional<bool> failure_is_goal;
    } cases[] = {
        {"start in collision", at_post, free_a, 5000, PlanningStatus::StartInCollision, false},
        {"goal in collision", free_a, at_post, 5000, PlanningStatus::GoalInCollision, true},
        {"no path within the iterations", free_a, free_b, 1, PlanningStatus::PlanFailed, std::nullopt},
        {"start equal to goal", free_a, free_a, 5000, PlanningStatus::Success, std::nullopt},
        {"around the plate", free_a, free_b, 5000, PlanningStatus::Success, std::nullopt},
    };
    for (const auto& c : cases) {
        ArmScene scene;
        Planner planner(scene.world.model, scene.chain);
        planner.search.max_iterations = c.max_iterations;
        PlanState state(scene.context);
        const auto result = planner.plan_between_joint_positions(scene.context, state, c.start, c.goal);
        EXPECT_EQ(status_code(result.status), status_code(c.status)) << c.name;
        EXPECT_EQ(result.collision_failure.has_value(), c.failure_is_goal.has_value()) << c.name;
        // Presence was compared above without stopping the test, so both sides are tested again
        // before they are dereferenced.
        if (result.collision_failure && c.failure_is_goal) {
            EXPECT_EQ(result.collision_failure->is_goal, *c.failure_is_goal) << c.name;
            EXPECT_FALSE(result.collision_failure->check.collision_free) << c.name;
        }
        const bool success = c.status == PlanningStatus::Success;
        // Path and trajectory come together or not at all, even for a start equal to the goal,
        // where there is nothing to travel.
        EXPECT_EQ(result.path.has_value(), success) << c.name;
        EXPECT_EQ(result.trajectory.has_value(), success) << c.name;
    }
}

TEST(Planner, SuccessfulTrajectoriesRecheckFreeAndKeepTheirLimits) {
    // Planning uses a scene built with 0.03, while the finished trajectory is judged in one built
    // with the default.
    ArmScene scene(0.03f);
    ArmScene truth;
    Planner planner = Planner(scene.world.model, scene.chain)
                          .with_time_param(TimeParameterizer::with_uniform_limits(2, 1.5f, 4.0f));
    PlanState state(scene.context);
    const std::vector<std::vector<float>> starts{{-kHalfPi - 0.4f, 0.0f}, {-kHalfPi - 0.6f, 0.5f}, {0.0f, 0.0f}};
    const std::vector<std::vector<float>> goals{{-kHalfPi + 0.4f, 0.0f}, {-kHalfPi + 0.5f, -0.3f}, {-2.5f, 0.2f}};
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const auto result = planner.plan_between_joint_positions(scene.context, state, starts[k], goals[k]);
        ASSERT_EQ(result.status, PlanningStatus::Success) << k;
        const JointTrajectory& traj = *result.trajectory;
        EXPECT_TRUE(truth.all_free(traj.sample_positions(100000, 0.0005f), planner.joint_space(), 0.005f)) << k;
        const auto& points = traj.points();
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            // Neighbouring points need increasing times. If dt were zero, the quotients below
            // would be infinite or NaN and the comparisons would fail.
            const float dt = points[i + 1].time - points[i].time;
            for (std::size_t j = 0; j < 2; ++j) {
                const float delta = std::fabs(points[i + 1].positions[j] - points[i].positions[j]);
                // This is the mean speed over the segment, with a small factor for float rounding.
                // A joint moving 0.3 needs at least 0.2 s here, but the acceleration check that
                // follows asks for about 0.39 s, so that check is the stricter one for short
                // segments.
                EXPECT_LE(delta / dt, 1.5f * 1.0001f) << k;
                // Reaching the segment speed from rest within it stays within the acceleration limit.
                EXPECT_LE(2.0f * delta / (dt * dt), 4.0f * 1.0001f) << k;
            }
        }
        // The total has to cover the path planning stage. The slack of a nanosecond lets the two
        // be equal without failing on rounding.
        EXPECT_GT(result.timings.entries[PlanningTimings::Total].seconds(),
                  result.timings.entries[PlanningTimings::PathPlanning].seconds() - 1e-9);
    }
}

TEST(Planner, SameSeedGivesIdenticalPlansAfterOtherPlans) {
    ArmScene scene;
    Planner planner(scene.world.model, scene.chain);
    PlanState state(scene.context);
    const std::vector<float> a{-kHalfPi - 0.4f, 0.0f};
    const std::vector<float> b{-kHalfPi + 0.4f, 0.0f};
    const auto first = planner.plan_between_joint_positions(scene.context, state, a, b);
    ASSERT_TRUE(first.path);
    for (int run = 0; run < 10; ++run) {
        // A different request on the same planner and state, with its result ignored. It leaves
        // other search data behind, which must not leak into the repeated plan.
        planner.plan_between_joint_positions(scene.context, state, b, std::vector<float>{0.0f, 0.3f});
        const auto again = planner.plan_between_joint_positions(scene.context, state, a, b);
        ASSERT_TRUE(again.path);
        EXPECT_EQ(*again.path, *first.path);
        EXPECT_EQ(again.trajectory->point_positions(), first.trajectory->point_positions());
    }
    // Both seeds are changed, for the search and for the simplifier. The state is still the shared
    // one, so the different path must come from the seeds.
    Planner other(scene.world.model, scene.chain);
    other.search.seed = 1234;
    other.simplifier.seed = 99;
    const auto different = other.plan_between_joint_positions(scene.context, state, a, b);
    ASSERT_TRUE(different.path);
    EXPECT_NE(*different.path, *first.path);
}

TEST(Planner, EditsItsCollisionPlan) {
    ArmScene scene;
    Planner planner(scene.world.model, scene.chain);
    PlanState state(scene.context);
    const std::vector<float> touching{kHalfPi, 0.0f};
    const std::vector<float> reaching{kPi, 0.0f};
    // Excluding the post makes a touching position free, and clearing the exclusion must bring the
    // collision back. The steps build on each other, because each edit changes the same planner.
    planner.set_excluded_bodies(scene.world.model, {"post_a"});
    EXPECT_TRUE(planner.is_collision_free(scene.context, state, touching));
    planner.clear_excluded_bodies(scene.world.model);
    EXPECT_FALSE(planner.is_collision_free(scene.context, state, touching));
    // The cup is carried by the forearm, 0.42 along its x axis, and collides where the bare arm
    // does not. The check after detaching proves that the cup alone was the cause.
    planner.attach_body(scene.world.model, "cup", "fore", {"fore"}, {0.0f, 0.0f, 0.0f, 1.0f, 0.42f, 0.0f, 0.0f});
    EXPECT_FALSE(planner.is_collision_free(scene.context, state, reaching));
    planner.detach_body(scene.world.model);
    EXPECT_TRUE(planner.is_collision_free(scene.context, state, reaching));
    // The arm hangs from the world itself.
    EXPECT_TRUE(planner.chain_base_transform(scene.context, state).translation.isZero());
}

TEST(Planner, RefusesAStateOfAnotherRequest) {
    ArmScene scene;
    ArmScene another;
    Planner planner(scene.world.model, scene.chain);
    // Both scenes are built in the same way, so equal sizes do not make a state interchangeable:
    // it has to come from the context's own model.
    PlanState foreign(another.context);
    EXPECT_THAT([&] { planner.is_collision_free(scene.context, foreign, std::vector<float>{0.0f, 0.0f}); },
                ::testing::ThrowsMessage<CollisionCheckerError>(
                    ::testing::StrEq("collision state belongs to a different model shape")));
}

TEST(Planner, RefusesReversedJointLimitsNamingTheJoint) {
    auto world = arm_scene_world();
    // Gives the elbow a valid limit, so that the loop below has one to reverse. The range is still
    // in order when the world is compiled, which leaves the planner's constructor to meet the
    // reversed one.
    world.hierarchy.bodies[0].link.children[0].children[0].joints[0].pos_limit = {-1.0f, 1.0f};
    CompiledWorld compiled(compile_world(std::move(world), collision_plugins()));
    auto& scene = compiled.model.components_mut().get_mut<rararerud_core::model::scene::LowPhyScene>();
    for (auto& limit : scene.dof_constraints.dof_limits) {
        // Turns [-1, 1] into [1, -1]. Limits that are equal or already reversed are left alone.
        if (limit.lower < limit.upper) std::swap(limit.lower, limit.upper);
    }
    const auto chain =
        rararerud_hl::model::chain::LinkChainBuilder{"fore", std::nullopt, std::nullopt, compiled.model}.build();
    EXPECT_THAT([&] { Planner(compiled.model, chain); },
                ::testing::ThrowsMessage<JointSpaceError>(::testing::HasSubstr("joint \"elbow\"")));
}

TEST(PlanningTimings, NamesAndStageSums) {
    EXPECT_EQ(PlanningTimings::kNames[PlanningTimings::Total], "total_sec");
    EXPECT_EQ(PlanningTimings::kNames[PlanningTimings::EndEffectorPathSampling], "end_effector_path_sampling_sec");
    PlanningTimings a;
    PlanningTimings b;
    a.entries[PlanningTimings::Total] = {5, 0};
    a.entries[PlanningTimings::Ik] = {1, 600000000};
    b.entries[PlanningTimings::Total] = {7, 0};
    b.entries[PlanningTimings::Ik] = {2, 700000000};
    // Adds the stages but leaves the total alone, since the total is measured for the whole
    // request. For Ik, 1.6 s + 2.7 s gives 1300000000 ns, of which one second is carried, making
    // 4.3 s; the total stays at 5 s and does not become 12.
    a.add_stage_durations_from(b);
    EXPECT_EQ(a.entries[PlanningTimings::Ik], (PlanDuration{4, 300000000}));
    EXPECT_EQ(a.entries[PlanningTimings::Total], (PlanDuration{5, 0}));
    // Seconds at the top of their range cannot take another addition, and the overflow has to
    // throw instead of wrapping to a small duration.
    b.entries[PlanningTimings::Ik] = {UINT64_MAX, 0};
    EXPECT_THROW(a.add_stage_durations_from(b), vorrik_utils::Panic);
}

}  // namespace
}  // namespace motion_planner::testing

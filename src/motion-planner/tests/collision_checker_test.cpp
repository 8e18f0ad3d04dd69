/*
 * Exercises collision checking on a small two-joint arm among posts and a plate: single
 * configurations, motions, excluded and attached bodies, and refused input. The tests share a
 * pattern of putting the arm at a known angle and comparing the reported collider pair or the
 * exact error text. The last test runs the RRT-Connect planner on the same arm and rechecks its
 * paths at a finer resolution.
 */
#include "test_support/arm_scene.hpp"

#include <motion_planner/error.hpp>
#include <motion_planner/planner.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace motion_planner::testing {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

constexpr float kHalfPi = 1.5707964f;

// Expected pairs are built with the lower collider index first, so the comparisons do not depend
// on the order in which the scene numbers its bodies.
std::pair<std::uint64_t, std::uint64_t> ordered(std::uint64_t a, std::uint64_t b) {
    return {std::min(a, b), std::max(a, b)};
}

TEST(CollisionQueryPlan, ReportsTouchingConfigurationsAndNotClearOnes) {
    ArmScene scene;
    const auto fore = scene.world.collider("fore");
    const struct {
        // An empty pair stands for a configuration expected to be free, so one table covers both
        // outcomes.
        std::vector<float> q;
        std::optional<std::pair<std::uint64_t, std::uint64_t>> pair;
    } cases[] = {
        {{kHalfPi, 0.0f}, ordered(fore, scene.world.collider("post_a"))},
        {{0.0f, kHalfPi}, std::nullopt},  // forearm up, not reaching post_a
        {{kPi, 0.0f}, std::nullopt},      // 1 cm short of post_b
        {{kPi + 0.05f, 0.0f}, std::nullopt},
        {{-kHalfPi, 0.0f}, ordered(fore, scene.world.collider("plate"))},
        {{0.0f, 0.0f}, std::nullopt},
    };
    for (const auto& c : cases) {
        const CollisionCheck got = scene.check(c.q);
        // The flag and the pair are checked separately, because a result could claim a collision
        // without naming the right colliders.
        EXPECT_EQ(got.collision_free, !c.pair) << c.q[0] << " " << c.q[1];
        EXPECT_EQ(got.pair, c.pair) << c.q[0] << " " << c.q[1];
    }
}

TEST(CollisionQueryPlan, AMotionThroughAThinPlateIsReportedThoughBothEndsAreFree) {
    ArmScene scene;
    auto checker = scene.checker();
    const JointSpace space({{-kPi, kPi, true}, {-kPi, kPi, true}});
    // The plate is touched at -pi/2, so the ends lie 0.3 rad to either side of it and the contact
    // falls near the middle of the motion.
    const std::vector<float> from{-kHalfPi - 0.3f, 0.0f};
    const std::vector<float> to{-kHalfPi + 0.3f, 0.0f};
    EXPECT_TRUE(scene.check(from).collision_free);
    EXPECT_TRUE(scene.check(to).collision_free);
    std::vector<float> scratch;
    const MotionCheck m = check_motion(checker, from, to, 0.05f, space, scratch);
    EXPECT_FALSE(m.free);
    // Stops the test here if there is no fraction, since the next lines dereference it.
    ASSERT_TRUE(m.fraction);
    // The wide window around 0.5 accepts any hit near the plate, whichever intermediate
    // configuration is tested first, but not one at the ends.
    EXPECT_GT(*m.fraction, 0.2f);
    EXPECT_LT(*m.fraction, 0.8f);
}

TEST(CollisionQueryPlan, ExclusionsRemoveABodyAndUnknownNamesKeepThePrevious) {
    ArmScene scene;
    const std::vector<float> touching{kHalfPi, 0.0f};
    scene.plan.set_excluded_bodies(scene.world.model, {"post_a"});
    EXPECT_TRUE(scene.check(touching).collision_free);
    // The plate must still be hit, which shows that only the named body was excluded.
    EXPECT_FALSE(scene.check({-kHalfPi, 0.0f}).collision_free);
    // The known name comes first on purpose: had the list been applied entry by entry, the plate
    // would be excluded before the unknown name was found.
    EXPECT_THAT([&] { scene.plan.set_excluded_bodies(scene.world.model, {"plate", "nowhere"}); },
                ThrowsMessage<CollisionCheckerError>(StrEq("unknown body name for collision exclusion: nowhere")));
    // Both results match those before the failed call, so post_a is still excluded and the plate
    // is not.
    EXPECT_TRUE(scene.check(touching).collision_free);
    EXPECT_FALSE(scene.check({-kHalfPi, 0.0f}).collision_free);
    scene.plan.clear_excluded_bodies(scene.world.model);
    EXPECT_FALSE(scene.check(touching).collision_free);
}

TEST(CollisionQueryPlan, RefusesBadConfigurationsAndForeignState) {
    ArmScene scene;
    // Covers too few values, too many, and a right-sized configuration with a NaN, whose index
    // must appear in the message.
    const struct {
        std::vector<float> q;
        const char* text;
    } cases[] = {
        {{0.0f}, "chain dof position length mismatch: expected 2, got 1"},
        {{0.0f, 0.0f, 0.0f}, "chain dof position length mismatch: expected 2, got 3"},
        {{0.0f, std::numeric_limits<float>::quiet_NaN()}, "chain dof position at index 1 is not finite: NaN"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT([&] { scene.check(c.q); }, ThrowsMessage<CollisionCheckerError>(StrEq(c.text)));
    }

    // Model and chain are the same as in the scene, but from_data assigns a new snapshot id, and
    // the existing state is refused with the context built from it.
    const PlanningSceneSnapshot other = PlanningSceneSnapshot::from_data(scene.world.model, scene.world.world.state);
    const PlanContext other_context(scene.world.model, scene.chain, other);
    EXPECT_THAT([&] { scene.plan.check_collision(other_context, scene.state, std::vector<float>{0.0f, 0.0f}); },
                ThrowsMessage<CollisionCheckerError>(StrEq("collision state belongs to a different model shape")));

    // A second scene built the same way still counts as a different model, so matching sizes are
    // not enough for a chain to be accepted.
    ArmScene another;
    EXPECT_THAT([&] { PlanContext(another.world.model, scene.chain, scene.snapshot); },
                ThrowsMessage<CollisionCheckerError>(StrEq("link chain belongs to a different model")));
    // Works on a copy, so that only the length of the joint positions is wrong and the scene's own
    // snapshot stays intact.
    PlanningSceneSnapshot short_snapshot = scene.snapshot;
    short_snapshot.dof_pos.pop_back();
    EXPECT_THAT([&] { PlanContext(scene.world.model, scene.chain, short_snapshot); },
                ThrowsMessage<CollisionCheckerError>(StrEq("snapshot dof position length mismatch: expected 9, got 8")));
}

TEST(CollisionQueryPlan, AHeldBodyCollidesWithTheSceneButNotWithItsGripper) {
    ArmScene scene;
    const std::vector<float> reaching{kPi, 0.0f};  // the tip 1 cm short of post_b
    const std::vector<float> resting{0.0f, 0.0f};
    // Establishes that the bare arm is free here, so the hit found later must come from the cup.
    ASSERT_TRUE(scene.check(reaching).collision_free);
    // The cup overlaps the forearm's end by 2 cm and reaches 6 cm past it.
    scene.plan.attach_body(scene.world.model, "cup", "fore", {"fore"}, {0.0f, 0.0f, 0.0f, 1.0f, 0.42f, 0.0f, 0.0f});
    // The cup overlaps the forearm, yet this is free because fore is listed among the gripper
    // bodies.
    EXPECT_TRUE(scene.check(resting).collision_free);
    const CollisionCheck hit = scene.check(reaching);
    EXPECT_FALSE(hit.collision_free);
    // The cup extends past the tip and closes the 1 cm gap to post_b, so the pair names the cup
    // and not the forearm.
    EXPECT_EQ(hit.pair, ordered(scene.world.collider("cup"), scene.world.collider("post_b")));

    // Same grasp with no gripper bodies, replacing the earlier attachment without a detach in
    // between. The overlap with the forearm now counts as a collision.
    scene.plan.attach_body(scene.world.model, "cup", "fore", {}, {0.0f, 0.0f, 0.0f, 1.0f, 0.42f, 0.0f, 0.0f});
    EXPECT_EQ(scene.check(resting).pair, ordered(scene.world.collider("cup"), scene.world.collider("fore")));

    scene.plan.detach_body(scene.world.model);
    // Once detached, the cup no longer moves with the arm, and both configurations are free again.
    EXPECT_TRUE(scene.check(reaching).collision_free);
    EXPECT_TRUE(scene.check(resting).collision_free);
}

TEST(CollisionQueryPlan, AttachRefusesUnknownAndMocapNamesAndZeroQuaternions) {
    ArmScene scene;
    // The first four numbers are the rotation, here the identity with its scalar part last, and
    // the remaining three the offset. Zeroing the fourth therefore gives the zero quaternion used
    // in one of the cases.
    const GraspPose grasp{0.0f, 0.0f, 0.0f, 1.0f, 0.42f, 0.0f, 0.0f};
    const struct {
        std::string body;
        std::string mount;
        std::vector<std::string> grippers;
        GraspPose grasp;
        const char* text;
    } cases[] = {
        {"nothing", "fore", {}, grasp, "unknown body name for collision exclusion: nothing"},
        {"cup", "fore", {"fore", "nope"}, grasp, "unknown body name for collision exclusion: nope"},
        {"marker", "fore", {}, grasp, "unknown body name for collision exclusion: marker (mocap bodies cannot be attached)"},
        {"cup", "fore", {}, {0.0f, 0.0f, 0.0f, 0.0f, 0.42f, 0.0f, 0.0f}, "quaternion must be non-zero"},
        {"cup", "fore", {}, {0.0f, 0.0f, 0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
         "grasp pose must be finite"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT([&] { scene.plan.attach_body(scene.world.model, c.body, c.mount, c.grippers, c.grasp); },
                    ThrowsMessage<vorrik_utils::Error>(StrEq(c.text)));
        // Refused calls must leave nothing attached. The cases share one scene, so a leftover from
        // one would also show in the next.
        EXPECT_FALSE(scene.plan.attachment().has_value());
    }
}

TEST(CollisionQueryPlan, ChecksDoNotInfluenceOneAnother) {
    ArmScene scene;
    const CollisionCheck free_before = scene.check({0.0f, 0.0f});
    // The result is ignored on purpose: the colliding check only has to run between two equal free
    // ones, to reveal anything it leaves behind in the shared state.
    scene.check({kHalfPi, 0.0f});
    EXPECT_EQ(scene.check({0.0f, 0.0f}), free_before);
}

TEST(RrtConnectOnTheArm, PlansPastThePlateWithEveryEdgeFreeAtAFinerResolution) {
    // The search runs against a scene built with 0.03, while the recheck uses one with the default
    // argument.
    ArmScene scene(0.03f);
    ArmScene truth;
    auto checker = scene.checker();
    // The first joint is circular and the second has real limits, so the search meets both kinds
    // of coordinate.
    const JointSpace space({{-kPi, kPi, true}, {-2.5f, 2.5f, false}});
    // Start and goal lie 0.4 rad to either side of the plate with the arm stretched, so the direct
    // motion is blocked and the elbow has to bend.
    const std::vector<float> start{-kHalfPi - 0.4f, 0.0f};
    const std::vector<float> goal{-kHalfPi + 0.4f, 0.0f};
    int failures = 0;
    for (std::uint64_t seed = 0; seed < 10; ++seed) {
        // A new state for each seed keeps the runs independent; its size matches the two joints.
        SearchState state(2);
        RrtConnectPlanner settings;
        settings.seed = seed;
        const PlanOutcome out = settings.plan(start, goal, space, checker, state);
        if (!out.path) {
            ++failures;
            continue;
        }
        // Copies the path into the nested vectors that all_free takes.
        std::vector<std::vector<float>> waypoints;
        for (std::size_t i = 0; i < out.path->size(); ++i) {
            waypoints.emplace_back(out.path->waypoint(i).begin(), out.path->waypoint(i).end());
        }
        // Checks the path with a step of 0.005, to catch contacts that a coarser check could step
        // over.
        EXPECT_TRUE(truth.all_free(waypoints, space, 0.005f)) << seed;
    }
    // Allows one of the ten seeds to find no path; a path that was found but collides is not
    // excused by this.
    EXPECT_LE(failures, 1);
}

}  // namespace
}  // namespace motion_planner::testing

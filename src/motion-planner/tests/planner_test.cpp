/*
 * Tests motion checking, the RRT-Connect search and the path simplifier in a plane with box
 * obstacles, where the right answers can be worked out by hand. A fake checker stands in for the
 * robot and records the configurations it is asked about, so the tests can verify which samples
 * were taken and that none were taken for refused input. The search and the simplifier work
 * against boxes grown by a margin, and their paths are then judged against the true boxes with a
 * finer step. SearchState is scratch space that may be reused between searches without changing
 * their results.
 */
#include <motion_planner/error.hpp>
#include <motion_planner/motion_check.hpp>
#include <motion_planner/planner.hpp>
#include <motion_planner/simplifier.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace motion_planner {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::Pointwise;
using ::testing::ThrowsMessage;
using ::testing::StrEq;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/// A plane with a wall x ∈ [−0.1, 0.1], y ≤ 0.5 (passable above), or other
/// boxes, grown by `margin`; records every configuration it is asked about.
struct WallChecker : ConfigurationChecker {
    // The edges belong to the box, so a configuration exactly on a side counts as a collision.
    struct Box {
        float x0, x1, y0, y1;
    };
    explicit WallChecker(float margin = 0.0f) : margin(margin) {}

    std::vector<Box> boxes{{-0.1f, 0.1f, -2.0f, 0.5f}};
    // Added on all four sides. With 0.03 the default wall spans x from -0.13 to 0.13 and reaches
    // up to y = 0.53.
    float margin;
    // Grows with each call and is not cleared, so a test that inspects it needs a checker with no
    // earlier calls.
    std::vector<std::vector<float>> asked;

    std::size_t dof_count() const override { return 2; }
    CollisionCheck check(std::span<const float> q) override {
        // Recorded before the boxes are tested, so colliding configurations are listed too. The
        // values are copied because the span may point into a scratch buffer that the caller
        // overwrites for its next sample.
        asked.emplace_back(q.begin(), q.end());
        for (const Box& b : boxes) {
            if (q[0] >= b.x0 - margin && q[0] <= b.x1 + margin && q[1] >= b.y0 - margin && q[1] <= b.y1 + margin) {
                return {{{0, 1}}, 1, 1, false};
            }
        }
        return {};
    }
};

// Neither joint wraps, and the lower bound of y is where the default wall begins, so there is no
// way round underneath: a path has to pass above y = 0.5.
const JointSpace kPlane({{-2.0f, 2.0f, false}, {-2.0f, 2.0f, false}});
// Start and goal lie low on opposite sides of the wall, which blocks the straight line between
// them.
const std::vector<float> kStart{-1.0f, -1.0f};
const std::vector<float> kGoal{1.2f, -0.8f};

/// The planner sees the boxes grown by more than half its motion resolution,
/// so that no edge can clip a corner between two of its samples.
constexpr float kMargin = 0.03f;

/// Every edge of `path` checked against the true boxes ten times finer than
/// the planner does.
bool every_edge_free(const JointPath& path, const JointSpace& space,
                     const std::vector<WallChecker::Box>& boxes = WallChecker().boxes) {
    // No margin here: the path is held to the boxes as they are, while the planner may have seen
    // larger ones.
    WallChecker fine;
    fine.boxes = boxes;
    std::vector<float> scratch;
    // Written as i + 1 < size() so that an empty path does not underflow. A path with fewer than
    // two waypoints has no edges and passes, so callers must check separately that a path was
    // found.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        if (!check_motion(fine, path.waypoint(i), path.waypoint(i + 1), 0.005f, space, scratch).free) return false;
    }
    return true;
}

PlanOutcome plan(const RrtConnectPlanner& settings, WallChecker& checker, SearchState& state,
                 const std::vector<float>& start = kStart, const std::vector<float>& goal = kGoal) {
    return settings.plan(start, goal, kPlane, checker, state);
}

TEST(MotionCheck, SamplesEvenlyIncludingBothEnds) {
    const struct {
        std::vector<float> to;
        std::vector<float> xs;
    } cases[] = {
        {{-0.88f, 1.0f}, {-1.0f, -0.96f, -0.92f, -0.88f}},  // length 0.12 at 0.05: three steps
        {{-1.0f, 1.0f}, {-1.0f, -1.0f}},                   // no motion: both ends
    };
    for (const auto& c : cases) {
        WallChecker checker;
        std::vector<float> scratch;
        const MotionCheck m = check_motion(checker, std::vector<float>{-1.0f, 1.0f}, c.to, 0.05f, kPlane, scratch);
        EXPECT_TRUE(m.free);
        EXPECT_EQ(m.checks, c.xs.size());
        std::vector<float> xs;
        for (const auto& q : checker.asked) xs.push_back(q[0]);
        EXPECT_THAT(xs, Pointwise(FloatNear(1e-6f), c.xs));
    }
}

TEST(MotionCheck, ReportsAMidpointInsideAThinWallBetweenFreeEnds) {
    WallChecker checker;
    checker.boxes = {{-0.01f, 0.01f, -2.0f, 2.0f}};
    std::vector<float> scratch;
    const MotionCheck m = check_motion(checker, std::vector<float>{-0.25f, 0.0f}, std::vector<float>{0.25f, 0.0f},
                                       0.05f, kPlane, scratch);
    EXPECT_FALSE(m.free);
    ASSERT_TRUE(m.fraction);
    EXPECT_NEAR(*m.fraction, 0.5f, 1e-6f);
    // The length 0.5 at 0.05 gives ten steps. Samples are taken from the start and stop at the
    // first hit, which is the sixth one, at x = 0; its neighbours at ±0.05 miss the wall.
    EXPECT_EQ(m.checks, 6u);
    EXPECT_TRUE(checker.check(std::vector<float>{-0.25f, 0.0f}).collision_free);
    EXPECT_TRUE(checker.check(std::vector<float>{0.25f, 0.0f}).collision_free);
}

TEST(MotionCheck, RefusesBadInputsWithTheirTexts) {
    const std::vector<float> ok{0.0f, 0.0f};
    const struct {
        std::vector<float> from;
        std::vector<float> to;
        float resolution;
        const char* text;
    } cases[] = {
        {{0.0f}, ok, 0.05f, "chain dof position length mismatch: expected 2, got 1"},
        {ok, {0.0f, 0.0f, 0.0f}, 0.05f, "chain dof position length mismatch: expected 2, got 3"},
        {{0.0f, kNaN}, ok, 0.05f, "chain dof position at index 1 is not finite: NaN"},
        {ok, {kInf, 0.0f}, 0.05f, "chain dof position at index 0 is not finite: inf"},
        {ok, ok, 0.0f, "motion resolution must be finite and positive: 0"},
        {ok, ok, -1.0f, "motion resolution must be finite and positive: -1"},
        {ok, ok, kInf, "motion resolution must be finite and positive: inf"},
        {ok, ok, kNaN, "motion resolution must be finite and positive: NaN"},
    };
    for (const auto& c : cases) {
        WallChecker checker;
        std::vector<float> scratch;
        EXPECT_THAT([&] { check_motion(checker, c.from, c.to, c.resolution, kPlane, scratch); },
                    ThrowsMessage<CollisionCheckerError>(StrEq(c.text)));
        // Refusal comes before the first sample, so a bad input never reaches the checker.
        EXPECT_TRUE(checker.asked.empty());
    }
}

TEST(RrtConnect, FindsAPathAroundTheWallWithEveryEdgeFree) {
    WallChecker checker(kMargin);
    SearchState state(2);
    const PlanOutcome out = plan(RrtConnectPlanner{}, checker, state);
    ASSERT_TRUE(out.path);
    // The straight line is blocked, so at least one iteration of real search is needed.
    EXPECT_GT(out.iterations, 0u);
    // The ends are compared exactly, because the path must contain the requested configurations
    // themselves and not values recomputed by interpolation.
    EXPECT_THAT(std::vector<float>(out.path->waypoint(0).begin(), out.path->waypoint(0).end()), ElementsAre(-1.0f, -1.0f));
    const auto last = out.path->waypoint(out.path->size() - 1);
    EXPECT_THAT(std::vector<float>(last.begin(), last.end()), ElementsAre(1.2f, -0.8f));
    EXPECT_TRUE(every_edge_free(*out.path, kPlane));
    for (std::size_t i = 0; i + 1 < out.path->size(); ++i) {
        // With the default settings no edge is longer than 0.1, apart from rounding.
        EXPECT_LE(kPlane.distance(out.path->waypoint(i), out.path->waypoint(i + 1)), 0.1f + 1e-6f);
        // The two trees meet in a configuration that both contain; joining them must not put it
        // into the path twice.
        EXPECT_NE(std::vector<float>(out.path->waypoint(i).begin(), out.path->waypoint(i).end()),
                  std::vector<float>(out.path->waypoint(i + 1).begin(), out.path->waypoint(i + 1).end()));
    }
}

TEST(RrtConnect, SameSeedSamePlanAfterOtherSearchesAndSeedsDiffer) {
    WallChecker checker;
    SearchState state(2);
    const PlanOutcome first = plan(RrtConnectPlanner{}, checker, state);
    RrtConnectPlanner other;
    other.seed = 7;
    const PlanOutcome different = plan(other, checker, state);
    // Runs on a state that two searches have already used, while the next search gets a fresh one.
    // Iterations and collision checks are compared as well, so the search itself has to repeat,
    // not just its result.
    const PlanOutcome again = plan(RrtConnectPlanner{}, checker, state);
    SearchState fresh(2);
    const PlanOutcome fresh_state = plan(RrtConnectPlanner{}, checker, fresh);
    ASSERT_TRUE(first.path && again.path && fresh_state.path && different.path);
    EXPECT_EQ(*first.path, *again.path);
    EXPECT_EQ(*first.path, *fresh_state.path);
    EXPECT_EQ(first.iterations, again.iterations);
    EXPECT_EQ(first.collision_checks, again.collision_checks);
    EXPECT_NE(*first.path, *different.path);
}

TEST(RrtConnect, FailuresOverManySeedsStayRare) {
    int failures = 0;
    int distinct = 0;
    std::optional<JointPath> previous;
    for (std::uint64_t seed = 0; seed < 100; ++seed) {
        WallChecker checker(kMargin);
        SearchState state(2);
        RrtConnectPlanner settings;
        settings.seed = seed;
        settings.max_iterations = 2000;
        const PlanOutcome out = plan(settings, checker, state);
        if (!out.path) {
            ++failures;
            continue;
        }
        EXPECT_TRUE(every_edge_free(*out.path, kPlane)) << seed;
        // Counts successes that differ from the success before them. Failed seeds leave `previous`
        // as it is, so with two failures at most 97 comparisons are made, and 90 must differ.
        if (previous && *previous != *out.path) ++distinct;
        previous = out.path;
    }
    EXPECT_LE(failures, 2);
    EXPECT_GE(distinct, 90);
}

TEST(RrtConnect, OutcomesWithoutASearch) {
    const std::vector<float> blocked{0.0f, 0.0f};
    const std::vector<float> across{1.0f, -1.0f};
    const std::vector<float> clear{-1.0f, 1.0f};
    RrtConnectPlanner no_iterations;
    no_iterations.max_iterations = 0;
    RrtConnectPlanner zero_step;
    // A step of zero keeps the trees from advancing, so the search must still end when its 40
    // iterations are used up.
    zero_step.step_size = 0.0f;
    zero_step.max_iterations = 40;
    const struct {
        const char* name;
        RrtConnectPlanner settings;
        std::vector<float> start;
        std::vector<float> goal;
        bool found;
        std::uint64_t iterations;
        // Zero means the count is not compared. The start is tested before the goal, so a blocked
        // start costs one check and a blocked goal two. The free line of length 2 at 0.05 takes 40
        // steps and so 41 samples, on top of those two.
        std::uint64_t checks;
    } cases[] = {
        {"start in collision", {}, blocked, kGoal, false, 0, 1},
        {"goal in collision", {}, kStart, blocked, false, 0, 2},
        {"straight line free", {}, kStart, clear, true, 0, 2 + 41},
        {"no iterations", no_iterations, kStart, across, false, 0, 0},
        {"zero step never joins", zero_step, kStart, across, false, 40, 0},
    };
    for (const auto& c : cases) {
        WallChecker checker;
        SearchState state(2);
        const PlanOutcome out = plan(c.settings, checker, state, c.start, c.goal);
        EXPECT_EQ(out.path.has_value(), c.found) << c.name;
        EXPECT_EQ(out.iterations, c.iterations) << c.name;
        if (c.checks != 0) {
            EXPECT_EQ(out.collision_checks, c.checks) << c.name;
        }
        if (c.found) {
            // A free straight line is returned as just its two ends, without intermediate
            // waypoints.
            EXPECT_EQ(out.path->size(), 2u) << c.name;
        }
    }
}

TEST(RrtConnect, PlansAcrossTheWrapOfACircularJoint) {
    // The wall blocks the way through zero; the path must go through ±π.
    const JointSpace ring({{-kPi, kPi, true}, {-2.0f, 2.0f, false}});
    WallChecker checker(kMargin);
    // This wall fills the whole height of y, so unlike the default one it cannot be passed above.
    checker.boxes = {{-0.2f, 0.2f, -2.0f, 2.0f}};
    SearchState state(2);
    const std::vector<float> start{-1.0f, 0.0f};
    const std::vector<float> goal{1.0f, 0.0f};
    const PlanOutcome out = RrtConnectPlanner{}.plan(start, goal, ring, checker, state);
    ASSERT_TRUE(out.path);
    EXPECT_TRUE(every_edge_free(*out.path, ring, {{-0.2f, 0.2f, -2.0f, 2.0f}}));
    for (std::size_t i = 0; i < out.path->size(); ++i) {
        // Interpolation across the wrap can leave the range, so the waypoints have to be brought
        // back into [-π, π] before they are stored.
        EXPECT_LE(std::fabs(out.path->waypoint(i)[0]), kPi);
    }
    // Going through zero would measure 2. The way round measures at least 2π - 2, about 4.28,
    // which shows that the length follows the wrap.
    EXPECT_GT(out.path->length(ring), 2.0f * kPi - 2.0f - 1e-3f);
}

TEST(PathSimplifier, NeverLengthensAndKeepsEveryEdgeFree) {
    int shortened = 0;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        WallChecker checker(kMargin);
        SearchState state(2);
        RrtConnectPlanner settings;
        settings.seed = seed;
        // Shorter steps give a path with more waypoints, and so more for the simplifier to remove.
        settings.step_size = 0.05f;
        const PlanOutcome out = plan(settings, checker, state);
        // A failed search is skipped here. The count at the end keeps the test from passing when
        // too few seeds give a path that gets shorter.
        if (!out.path) continue;
        JointPath path = *out.path;
        PathSimplifier simplifier;
        simplifier.seed = seed;
        const SimplifyReport report = simplifier.simplify(path, kPlane, checker, state.motion_scratch);
        EXPECT_LE(report.length_after, report.length_before) << seed;
        EXPECT_EQ(report.waypoints_after, path.size());
        // A shortcut removes at least one waypoint, so going from 10 to 6 allows up to four
        // shortcuts. Removing more waypoints than there were shortcuts is fine.
        EXPECT_EQ(report.waypoints_before - report.waypoints_after >= report.shortcuts_applied, true);
        EXPECT_TRUE(every_edge_free(path, kPlane)) << seed;
        EXPECT_EQ(path.waypoint(0)[0], kStart[0]);
        EXPECT_EQ(path.waypoint(path.size() - 1)[0], kGoal[0]);
        if (report.length_after < report.length_before) ++shortened;
    }
    EXPECT_GE(shortened, 30);
}

TEST(PathSimplifier, ShortPathsAndVisibleEnds) {
    WallChecker checker;
    std::vector<float> scratch;
    JointPath two({{-1.0f, -1.0f}, {-1.0f, 1.0f}});
    const SimplifyReport r2 = PathSimplifier{}.simplify(two, kPlane, checker, scratch);
    EXPECT_EQ(r2.waypoints_before, 2u);
    EXPECT_EQ(r2.waypoints_after, 2u);
    EXPECT_EQ(r2.shortcuts_applied, 0u);
    // With only two waypoints there is nothing to cut, and the checker is not consulted even for
    // the ends. This has to be asserted before the next path adds its own samples.
    EXPECT_TRUE(checker.asked.empty());

    JointPath three({{-1.0f, -1.0f}, {-0.5f, 0.0f}, {-1.0f, 1.0f}});
    PathSimplifier once;
    // One iteration is enough, because first to last is the only possible shortcut among three
    // waypoints. It replaces about 2.24 by the straight length 2.
    once.max_iterations = 1;
    const SimplifyReport r3 = once.simplify(three, kPlane, checker, scratch);
    EXPECT_EQ(r3.waypoints_after, 2u);
    EXPECT_EQ(r3.shortcuts_applied, 1u);
    EXPECT_FLOAT_EQ(r3.length_after, 2.0f);

    // The middle waypoint carries the path over the wall, and the direct line at y = 0 would cross
    // it. The shortcut must be refused and the path left as it was, so the lengths are equal
    // exactly.
    JointPath blocked({{-1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}});
    const SimplifyReport rb = PathSimplifier{}.simplify(blocked, kPlane, checker, scratch);
    EXPECT_EQ(rb.waypoints_after, 3u);
    EXPECT_EQ(rb.length_after, rb.length_before);
}

}  // namespace
}  // namespace motion_planner

/*
 * Turns waypoint paths into timed trajectories under velocity and acceleration limits and checks
 * the stamps and positions that come back. Each test hands a JointPath and a JointSpace to
 * parameterize; the space decides whether a joint's travel may wrap. A segment lasts as long as
 * its slowest joint needs, and stamps must strictly increase even where float rounding would
 * swallow a segment.
 */
#include <motion_planner/time_param.hpp>

#include <vorrik_utils/error.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace motion_planner {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::FloatNear;

// These bounds do not wrap and are wide enough for the path to 20000 below, so travel is the plain
// difference between waypoints.
JointSpace linear(std::size_t n) { return JointSpace(std::vector<JointBound>(n, {-100000.0f, 100000.0f, false})); }

// For travel d the bounds are d / v and sqrt(2 d / a), and the largest over both joints wins. With
// d = 2, v = 2 and a = 10 they are 1 s and about 0.63 s, so the segment takes 1 s.
TEST(TimeParameterizer, SegmentTimeIsTheSlowestCoordinatesBound) {
    const struct {
        std::vector<float> to;
        float v;
        float a;
        float dt;
    } cases[] = {
        {{0.2f, 0.0f}, 2.0f, 10.0f, 0.2f},                           // both bounds 0.1 and sqrt(0.04)
        {{0.2f, 0.0f}, 2.0f, 0.0f, 0.1f},                            // acceleration off
        {{2.0f, 0.5f}, 2.0f, 10.0f, 1.0f},                           // velocity bound of the longer move
        {{0.5f, 0.05f}, 20.0f, 10.0f, std::sqrt(2.0f * 0.5f / 10.0f)},  // acceleration bound of the longer move
        {{0.05f, 0.5f}, 20.0f, 10.0f, std::sqrt(2.0f * 0.5f / 10.0f)},  // the same with the joints swapped
        {{0.2f, 0.0f}, std::nanf(""), 10.0f, 0.2f},                  // NaN limit disabled
    };
    for (const auto& c : cases) {
        const auto traj = TimeParameterizer::with_uniform_limits(2, c.v, c.a)
                              .parameterize(JointPath({{0.0f, 0.0f}, c.to}), linear(2));
        ASSERT_EQ(traj.points().size(), 2u);
        EXPECT_FLOAT_EQ(traj.duration(), c.dt) << c.to[0] << " " << c.to[1];
        EXPECT_EQ(traj.points()[1].positions, c.to);
    }
}

TEST(TimeParameterizer, PerJointLimitsAndMergedIdenticalWaypoints) {
    const TimeParameterizer limits{{1.0f, 4.0f}, {0.0f, 0.0f}};
    // The repeated start merges away, leaving three points. The first segment takes max(1/1, 2/4)
    // = 1 s, the second max(0/1, 4/4) = 1 s.
    const auto traj = limits.parameterize(JointPath({{0.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 2.0f}, {1.0f, 6.0f}}),
                                          linear(2));
    ASSERT_EQ(traj.points().size(), 3u);
    EXPECT_FLOAT_EQ(traj.points()[1].time, 1.0f);
    EXPECT_FLOAT_EQ(traj.points()[2].time, 2.0f);
}

// Zero and negative limits both count as off. With no bound to time the move, the second point
// repeats the start at a tiny positive stamp, since a trajectory needs two points with increasing
// times.
TEST(TimeParameterizer, AllLimitsOffHoldsTheFirstWaypoint) {
    const auto traj = TimeParameterizer::with_uniform_limits(1, 0.0f, -1.0f)
                          .parameterize(JointPath({{0.5f}, {1.5f}}), linear(1));
    ASSERT_EQ(traj.points().size(), 2u);
    EXPECT_EQ(traj.points()[1].time, 1.1920929e-7f);
    EXPECT_THAT(traj.points()[1].positions, ElementsAre(0.5f));
}

TEST(TimeParameterizer, CircularCoordinateTakesTheShortWayAndStaysContinuous) {
    const JointSpace space({{-kPi, kPi, true}});
    const auto traj =
        TimeParameterizer::with_uniform_limits(1, 1.0f, 0.0f).parameterize(JointPath({{3.1f}, {-3.1f}}), space);
    // The short way is 2π - 6.2 = 0.0832, so the end is stored as 3.1 + 0.0832, past π, rather
    // than jumping to -3.1.
    EXPECT_THAT(traj.points()[1].positions, ElementsAre(FloatNear(3.1832f, 1e-4f)));
    EXPECT_NEAR(traj.duration(), 0.0832f, 1e-4f);
}

TEST(TimeParameterizer, LongPathWithTinyLateSegmentsStillYieldsATrajectory) {
    // At 20000 s a float time step is about 0.002 s, far above the 1e-4 s
    // segments of the second joint that follow.
    std::vector<std::vector<float>> waypoints{{0.0f, 0.0f}, {20000.0f, 0.0f}};
    for (int k = 1; k <= 50; ++k) waypoints.push_back({20000.0f, 1e-4f * static_cast<float>(k)});
    const auto traj = TimeParameterizer::with_uniform_limits(2, 1.0f, 0.0f)
                          .parameterize(JointPath(waypoints), linear(2));
    const auto& points = traj.points();
    for (std::size_t i = 1; i < points.size(); ++i) EXPECT_GT(points[i].time, points[i - 1].time);
    EXPECT_EQ(points.back().positions, waypoints.back());
    // Raising all 50 late stamps by one float step each would add about 0.1 s and miss this
    // tolerance, so waypoints have to be dropped while the last one is kept.
    EXPECT_NEAR(traj.duration(), 20000.005f, 0.004f);
}

TEST(TimeParameterizer, RefusesEmptyPathsAndMismatchedLimits) {
    EXPECT_THROW(TimeParameterizer::with_default_limits(1).parameterize(JointPath(), linear(1)), vorrik_utils::Panic);
    EXPECT_THROW(TimeParameterizer::with_default_limits(2).parameterize(JointPath(std::vector<std::vector<float>>{{0.0f}}), linear(1)),
                 vorrik_utils::Panic);
}

}  // namespace
}  // namespace motion_planner

/*
 * Builds piecewise-linear joint trajectories from stamped points and checks construction, lookup
 * by time and even sampling. Lookup finds a segment and a fraction within it, from which position
 * is interpolated, while velocity is the segment's constant slope. Bad points or sampling
 * arguments must raise a Panic with the exact message given.
 */
#include <motion_planner/trajectory.hpp>

#include <vorrik_utils/error.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace motion_planner {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::ThrowsMessage;
using ::testing::StrEq;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The first coordinate runs from 0 to 1 and so equals the elapsed fraction of the duration; the
// second falls from 10 to 6, which ties them as second = 10 - 4 * first.
JointTrajectory line(float duration) { return JointTrajectory({{0.0f, {0.0f, 10.0f}}, {duration, {1.0f, 6.0f}}}); }

// Equal stamps are refused as well as falling ones. NaN compares false with everything, so it is
// caught only if the check demands that the later stamp be greater, not if it looks for one that
// is smaller or equal.
TEST(JointTrajectory, RefusesFewPointsAndUnorderedTimes) {
    const struct {
        std::vector<std::pair<float, std::vector<float>>> points;
        const char* text;
    } cases[] = {
        {{}, "trajectory must have at least two points"},
        {{{0.0f, {1.0f}}}, "trajectory must have at least two points"},
        {{{0.0f, {1.0f}}, {0.0f, {2.0f}}}, "time stamps must be strictly increasing"},
        {{{0.0f, {1.0f}}, {1.0f, {2.0f}}, {0.5f, {3.0f}}}, "time stamps must be strictly increasing"},
        {{{0.0f, {1.0f}}, {kNaN, {2.0f}}}, "time stamps must be strictly increasing"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT([&] { JointTrajectory{c.points}; }, ThrowsMessage<vorrik_utils::Panic>(StrEq(c.text)));
    }
}

// A time on an inner point belongs to the segment that ends there: t = 1 gives segment 0 with
// fraction 1, not segment 1 with 0. Times outside the range clamp to the first or last point.
TEST(JointTrajectory, FindsSegmentsClampedAndEndingAtInnerPoints) {
    const JointTrajectory traj({{0.0f, {0.0f}}, {1.0f, {2.0f}}, {3.0f, {3.0f}}});
    const struct {
        float t;
        std::size_t segment;
        float alpha;
    } cases[] = {{1.0f, 0, 1.0f}, {2.0f, 1, 0.5f}, {-5.0f, 0, 0.0f}, {9.0f, 1, 1.0f}, {0.25f, 0, 0.25f}};
    for (const auto& c : cases) {
        const auto [k, alpha] = traj.find_segment(c.t);
        EXPECT_EQ(k, c.segment) << c.t;
        EXPECT_FLOAT_EQ(alpha, c.alpha) << c.t;
    }
    std::vector<float> out(1);
    // Halfway through the segment from 1 s to 3 s the position is 2 + 0.5 * (3 - 2) = 2.5.
    traj.position_at(2.0f, out);
    EXPECT_FLOAT_EQ(out[0], 2.5f);
    traj.velocity_at(0.5f, out);
    EXPECT_FLOAT_EQ(out[0], 2.0f);
    traj.velocity_at(2.5f, out);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    // Past the end the last segment's slope (3 - 2) / (3 - 1) = 0.5 is still reported, not zero.
    traj.velocity_at(100.0f, out);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_EQ(traj.dim(), 1u);
    EXPECT_FLOAT_EQ(traj.duration(), 3.0f);
}

// The step is an upper limit: samples are spread evenly so that the last lands on the end. For 1 s
// at 0.3 s, 3.33 steps round up to 4 of 0.25 s. When max_points is smaller it widens the spacing
// instead, and a single point is the start.
TEST(JointTrajectory, SamplesAtFixedSteps) {
    const struct {
        float duration;
        std::uint64_t max_points;
        float dt;
        std::vector<float> first_coordinate;
    } cases[] = {
        {2.0f, 4096, 0.5f, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {1.0f, 100, 0.25f, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {1.0f, 3, 0.25f, {0.0f, 0.5f, 1.0f}},
        {1.0f, 1, 0.25f, {0.0f}},
        {1.0f, 100, 0.3f, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {1.0f, 100, 5.0f, {0.0f, 1.0f}},
        {1e-8f, 100, 1e-10f, {0.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        const auto rows = line(c.duration).sample_positions(c.max_points, c.dt);
        std::vector<float> got;
        for (const auto& r : rows) {
            ASSERT_EQ(r.size(), 2u);
            EXPECT_FLOAT_EQ(r[1], 10.0f - 4.0f * r[0]);
            got.push_back(r[0]);
        }
        EXPECT_THAT(got, ::testing::Pointwise(FloatEq(), c.first_coordinate)) << c.duration << " " << c.dt;
    }
    // Both lists have one row per sample, and over 2 s the slopes are 1 / 2 and -4 / 2 in every
    // row, the end included.
    const auto [pos, vel] = line(2.0f).sample_positions_and_velocities(4096, 0.5f);
    ASSERT_EQ(pos.size(), 5u);
    ASSERT_EQ(vel.size(), 5u);
    for (const auto& v : vel) EXPECT_THAT(v, ElementsAre(FloatEq(0.5f), FloatEq(-2.0f)));
}

// The row with zero points and a NaN step expects the step's message, which fixes the order of the
// two checks.
TEST(JointTrajectory, RefusesBadSamplingArguments) {
    const struct {
        std::uint64_t max_points;
        float dt;
        const char* text;
    } cases[] = {
        {10, 0.0f, "sample_dt must be finite and positive"},
        {10, -1.0f, "sample_dt must be finite and positive"},
        {10, kNaN, "sample_dt must be finite and positive"},
        {10, kInf, "sample_dt must be finite and positive"},
        {0, kNaN, "sample_dt must be finite and positive"},
        {0, 0.5f, "max_points must be positive"},
    };
    const JointTrajectory traj = line(1.0f);
    for (const auto& c : cases) {
        const auto message = ThrowsMessage<vorrik_utils::Panic>(StrEq(c.text));
        EXPECT_THAT([&] { traj.sample_positions(c.max_points, c.dt); }, message);
        EXPECT_THAT([&] { traj.sample_positions_and_velocities(c.max_points, c.dt); }, message);
    }
    // The smallest positive float is a valid step, though 1 s divided by it overflows a float;
    // max_points still has to bound the count.
    EXPECT_EQ(traj.sample_positions(3, std::numeric_limits<float>::denorm_min()).size(), 3u);
}

}  // namespace
}  // namespace motion_planner

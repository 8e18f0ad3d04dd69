#include "rararerud_sensors/builder/lidar.hpp"
#include "rararerud_sensors/low/lidar/pattern.hpp"
#include "rararerud_sensors/low/lidar/work_plan.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace rararerud_sensors::low::lidar;
using rararerud_sensors::builder::resolve_lidar_hscan;

TEST(LidarPatterns, AnglesCloseACircleButIncludeBothEndsOfAnArc) {
    struct Case {
        std::array<float, 2> range;
        std::uint64_t n;
        std::vector<float> angles;
    };
    const Case cases[] = {
        {{-180, 180}, 4, {-180, -90, 0, 90}},
        {{-90, 90}, 3, {-90, 0, 90}},
        {{10, 50}, 1, {30}},
    };
    for (const Case& c : cases) {
        for (std::uint64_t k = 0; k < c.n; ++k) EXPECT_FLOAT_EQ(pattern_angle(c.range, c.n, k), c.angles[k]);
    }
}

TEST(LidarPatterns, GridBeamsGoColumnByColumnWithUnitDirections) {
    const GridBeamProvider grid(4, 16, {-180, 180}, {-30, 30});
    EXPECT_EQ(grid.len(), 64u);
    EXPECT_EQ(grid.phase_step_count(), 4u);
    EXPECT_EQ(grid.beams_per_phase_step(), 16u);
    // Beam 37: column 2 (azimuth 0), row 5 of 16 over [-30, 30] (elevation -10).
    const Beam b = grid.beam(37);
    const float el = -10.0f * 0.017453292f;
    EXPECT_TRUE(b.direction.isApprox(Eigen::Vector3f(0, std::sin(el), std::cos(el)), 1e-5f));
    EXPECT_TRUE(beam_direction(90, 0).isApprox(Eigen::Vector3f::UnitX(), 1e-5f));
    EXPECT_TRUE(beam_direction(0, 90).isApprox(Eigen::Vector3f::UnitY(), 1e-5f));
    const RingsBeamProvider rings({-15, 15}, 1, {0, 90});
    EXPECT_TRUE(rings.beam(1).direction.isApprox(beam_direction(45, 15), 1e-6f));
}

TEST(LidarWorkPlan, BeamsSpreadOverChunksOfAtMost1024) {
    const WorkPlan plan = WorkPlan::build({{std::nullopt, 1000, 1000, 1}, {std::nullopt, 100, 100, 1}}, 0.002f);
    EXPECT_EQ(plan.groups, (std::vector<BeamGroup>{{0, 1000, 0}, {0, 24, 1}, {24, 100, 1}}));
    EXPECT_EQ(plan.chunks, (std::vector<WorkChunk>{{0, 2}, {2, 3}}));
    const WorkPlan full = WorkPlan::build({{std::nullopt, 1024, 1024, 1}, {std::nullopt, 1, 1, 1}}, 0.002f);
    EXPECT_EQ(full.chunks, (std::vector<WorkChunk>{{0, 1}, {1, 2}}));
}

TEST(LidarWorkPlan, TheStepSliceCountIsCeiledOnceForPlanAndState) {
    EXPECT_EQ(phase_steps_per_step(360, 4.0f, 1.0f / 128), 12u);
    // Exactly whole: 100 steps at 10 Hz over 0.01 s is 10 slices, not 11.
    EXPECT_EQ(phase_steps_per_step(100, 10.0f, 0.01f), 10u);
    EXPECT_EQ(phase_steps_per_step(360, -1.0f, 0.01f), 360u);
    EXPECT_EQ(phase_steps_per_step(1, 1e-30f, 1e-10f), 1u);
    const WorkPlan plan = WorkPlan::build({{4.0f, 360, 360, 1}}, 1.0f / 128);
    EXPECT_EQ(plan.groups, (std::vector<BeamGroup>{{0, 12, 0}}));
}

TEST(LidarHscan, ResolvesFromHscanOrRateAndNamesWhatIsWrong) {
    using R = std::variant<std::uint64_t, std::string>;
    struct Case {
        std::optional<std::uint64_t> hscan;
        std::optional<float> rate;
        std::optional<float> hz;
        R expected;
    };
    const Case cases[] = {
        {7, std::nullopt, std::nullopt, R(std::uint64_t{7})},
        {std::nullopt, 1800.0f, 10.0f, R(std::uint64_t{180})},
        {std::nullopt, 5.0f, 20.0f, R(std::string("reportrate / hz must produce a positive representable hscan"))},
        {std::nullopt, std::nullopt, std::nullopt, R(std::string("rings pattern requires either hscan or reportrate"))},
        {3, 5.0f, 1.0f, R(std::string("rings pattern hscan and reportrate are mutually exclusive"))},
        {0, std::nullopt, std::nullopt, R(std::string("rings pattern must have hscan greater than zero"))},
        {std::nullopt, 5.0f, std::nullopt, R(std::string("reportrate requires hz"))},
        {std::nullopt, -2.0f, 1.0f, R(std::string("must have a finite positive reportrate, got -2"))},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_lidar_hscan(c.hscan, c.rate, c.hz, "rings"), c.expected);
}

}  // namespace

/*
 * Checks the lidar arithmetic on plain values, with no world and no ray cast. Patterns turn a beam
 * index into angles and a unit direction; a small helper then hands the same sensors, providers
 * and value ranges to the work plan and the scan state. Both are built with the same time step,
 * because the plan's bounds index the buffer that the state lays out. The remaining tests cover
 * no-hit records and the horizontal beam count.
 */
#include "rararerud_sensors/builder/lidar.hpp"
#include "rararerud_sensors/low/lidar/pattern.hpp"
#include "rararerud_sensors/low/lidar/scan_state.hpp"
#include "rararerud_sensors/low/lidar/work_plan.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace rararerud_sensors::low::lidar;
using rararerud_sensors::builder::resolve_lidar_hscan;

// A full circle is divided by n, so 4 beams lie 90 apart and 180 is left out as the same direction
// as -180. A shorter arc is divided by n - 1: 180 / 2 gives 90 and both ends are included. A
// single beam takes the middle, (10 + 50) / 2 = 30.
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

// The beam index is column * rows + row, so 37 = 2 * 16 + 5. The azimuth is -180 + 2 * 90 = 0 and
// the elevation -30 + 5 * 60 / 15 = -10. One column is one phase step.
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

/// Lidars of grid patterns with the builder's point records, their values
/// laid end to end.
struct Lidars {
    // The three vectors run in parallel: index i is the same lidar in all of them.
    std::vector<RaycastSensor> sensors;
    std::vector<std::unique_ptr<BeamProvider>> providers;
    std::vector<ValueRange> ranges;

    Lidars& add(std::optional<float> hz, std::uint64_t columns, std::uint64_t rows) {
        RaycastSensor s;
        s.hz = hz;
        s.beam_count = columns * rows;
        // back() must not be called on an empty vector, so the first lidar starts at 0. Lidars of
        // 1000 and 100 beams get [0, 3000) and [3000, 3300).
        const std::size_t start = ranges.empty() ? 0 : ranges.back().second;
        ranges.emplace_back(start, start + 3 * s.beam_count);
        sensors.push_back(s);
        providers.push_back(std::make_unique<GridBeamProvider>(columns, rows, std::array<float, 2>{0, 360},
                                                               std::array<float, 2>{0, 0}));
        return *this;
    }
    WorkPlan plan(float dt) const { return WorkPlan::build(sensors, providers, ranges, dt); }
};

// Groups read as {first beam, end beam, sensor}, chunks as half-open ranges of groups. The first
// lidar leaves 1024 - 1000 = 24 places, so the second is cut at beam 24 and its other 76 beams
// open a new chunk.
TEST(LidarWorkPlan, BeamsSpreadOverChunksOfAtMost1024) {
    const WorkPlan plan = Lidars().add(std::nullopt, 1000, 1).add(std::nullopt, 100, 1).plan(0.002f);
    EXPECT_EQ(plan.groups, (std::vector<BeamGroup>{{0, 1000, 0}, {0, 24, 1}, {24, 100, 1}}));
    EXPECT_EQ(plan.chunks, (std::vector<WorkChunk>{{0, 2}, {2, 3}}));
    const WorkPlan full = Lidars().add(std::nullopt, 1024, 1).add(std::nullopt, 1, 1).plan(0.002f);
    EXPECT_EQ(full.chunks, (std::vector<WorkChunk>{{0, 1}, {1, 2}}));
}

TEST(LidarWorkPlan, BoundsSeparateWhatEachGroupWritesInTheBufferAndTheValues) {
    // A spreading 4 × 2 grid at 1 Hz, a 2 × 3 snapshot grid, a spreading
    // 10 × 1 grid at 2 Hz; steps of 1/4 s touch 1 and 5 phase steps.
    Lidars lidars;
    lidars.add(1.0f, 4, 2).add(std::nullopt, 2, 3).add(2.0f, 10, 1);
    const WorkPlan plan = lidars.plan(0.25f);
    EXPECT_EQ(plan.groups, (std::vector<BeamGroup>{{0, 2, 0}, {0, 6, 1}, {0, 5, 2}}));
    EXPECT_EQ(plan.chunks, (std::vector<WorkChunk>{{0, 3}}));
    // Sensor 0 owns [0, 24) plus a window of 2 × min(5, 2) records; sensor 2 starts at 36.
    EXPECT_EQ(plan.acc_bounds, (std::vector<std::uint64_t>{0, 6, 6, 51}));
    // The snapshot group writes nothing to the buffer, so it repeats bound 6 and owner 0. The last
    // group ends at 36 + 5 * 3 = 51, in sensor 2's part.
    EXPECT_EQ(plan.acc_owner, (std::vector<std::optional<std::uint64_t>>{std::nullopt, 0, 0, 2}));
    // Here the spreading groups add nothing, and the snapshot grid's 18 floats follow the first
    // lidar's 24, ending at 42.
    EXPECT_EQ(plan.out_bounds, (std::vector<std::uint64_t>{0, 0, 42, 42}));
    EXPECT_EQ(plan.timestep, 0.25f);

    const LidarScanState state = LidarScanState::build(lidars.sensors, lidars.providers, 0.25f);
    ASSERT_EQ(state.layouts.size(), 3u);
    EXPECT_EQ(state.progress.size(), 3u);
    EXPECT_FALSE(state.layouts[1].has_value());
    const auto expect_layout = [](const std::optional<AccumulatingLayout>& l, std::array<std::uint64_t, 4> bounds) {
        ASSERT_TRUE(l.has_value());
        EXPECT_EQ((std::array<std::uint64_t, 4>{l->main_start, l->main_end, l->window_start, l->window_end}), bounds);
    };
    expect_layout(state.layouts[0], {0, 24, 24, 36});
    // Ten beams take 30 floats, 36 to 66; the window adds min(11, 6) = 6 records, 18 floats, up to
    // 84.
    expect_layout(state.layouts[2], {36, 66, 66, 84});
    EXPECT_EQ(state.acc.size(), 84u);

    EXPECT_TRUE(Lidars().plan(0.25f).acc_bounds.empty());
    Lidars snapshot;
    snapshot.add(std::nullopt, 3, 1);
    EXPECT_TRUE(LidarScanState::build(snapshot.sensors, snapshot.providers, 0.25f).layouts.empty());
}

// A point record is 3 floats, so 7 floats hold two and the last stays 9. With distance and normal
// it grows to 1 + 3 + 3 = 7, distance first, and 15 floats again leave one over.
TEST(LidarRecords, NoHitRecordsFillWholeRecordsOnly) {
    RaycastSensor points;
    std::vector<float> v(7, 9.0f);
    clear_lidar_sensor_values(v, points);
    EXPECT_EQ(v, (std::vector<float>{0, 0, 0, 0, 0, 0, 9}));
    RaycastSensor ranged;
    ranged.report_distance = true;
    ranged.report_normal = true;
    ranged.miss_distance = -1.0f;
    std::vector<float> w(15, 9.0f);
    clear_lidar_sensor_values(w, ranged);
    EXPECT_EQ(w, (std::vector<float>{-1, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 9}));
}

TEST(LidarWorkPlan, TheStepSliceCountIsCeiledOnceForPlanAndState) {
    // 360 * 4 / 128 = 11.25 slices, rounded up to 12.
    EXPECT_EQ(phase_steps_per_step(360, 4.0f, 1.0f / 128), 12u);
    // Exactly whole: 100 steps at 10 Hz over 0.01 s is 10 slices, not 11.
    EXPECT_EQ(phase_steps_per_step(100, 10.0f, 0.01f), 10u);
    // A negative rate gives the whole scan in one step, and a vanishing one still gives one slice.
    EXPECT_EQ(phase_steps_per_step(360, -1.0f, 0.01f), 360u);
    EXPECT_EQ(phase_steps_per_step(1, 1e-30f, 1e-10f), 1u);
    Lidars lidars;
    lidars.add(4.0f, 360, 1);
    EXPECT_EQ(lidars.plan(1.0f / 128).groups, (std::vector<BeamGroup>{{0, 12, 0}}));
    // The window holds min(361, 13) records.
    const LidarScanState state = LidarScanState::build(lidars.sensors, lidars.providers, 1.0f / 128);
    EXPECT_EQ(state.layouts[0]->window_end - state.layouts[0]->window_start, 13u * 3);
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
    // A success holds a number and a failure a string, so == also tells the two apart. 1800 / 10
    // gives 180 columns, while 5 / 20 = 0.25 is less than one column and is refused.
    for (const Case& c : cases) EXPECT_EQ(resolve_lidar_hscan(c.hscan, c.rate, c.hz, "rings"), c.expected);
}

}  // namespace

// Lidars in a box room: hit points against the room's geometry, beams that
// hit nothing, scans spread over several steps, and the step's guards.

#include "test_support/sensor_scene.hpp"

#include "rararerud_sensors/low/data.hpp"
#include "rararerud_sensors/low/lidar/scan_state.hpp"
#include "rararerud_sensors/low/stage/raycast.hpp"

#include <rararerud_core/model/options.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace rararerud_sensors::testing;
namespace low = rararerud_sensors::low;
using P = tsd::sensor::LidarPattern;

constexpr float kA = 2.0f;  // walls at x = ±kA
constexpr float kB = 3.0f;  // walls at y = ±kB
constexpr float kC = 1.5f;  // floor top at z = −kC; no ceiling

/// Four walls and a floor, each 0.2 thick, fixed to the world.
void add_room(tsd::World& w) {
    const float t = 0.1f;
    auto wall = [&](std::array<float, 3> half, const Eigen::Vector3f& at) {
        w.hierarchy.geoms.push_back(geom(ShapeType::Box, half, at));
    };
    wall({t, kB + 2 * t, kC + 1}, {kA + t, 0, 0});
    wall({t, kB + 2 * t, kC + 1}, {-kA - t, 0, 0});
    wall({kA + 2 * t, t, kC + 1}, {0, kB + t, 0});
    wall({kA + 2 * t, t, kC + 1}, {0, -kB - t, 0});
    wall({kA + 2 * t, kB + 2 * t, t}, {0, 0, -kC - t});
}

tsd::sensor::LidarSensor lidar(std::string name, P pattern, tsd::sensor::LidarExclude exclude,
                               std::optional<float> hz = std::nullopt) {
    tsd::sensor::LidarSensor out;
    out.name = std::move(name);
    out.site = "eye";
    out.pattern = std::move(pattern);
    out.exclude = exclude;
    out.hz = hz;
    return out;
}

/// A floating head at `at` carrying the site "eye" (turned by `eye`) and a
/// small mount box 0.6 along its x axis, in the room, without gravity.
tsd::World head_in_room(const Eigen::Vector3f& place, const Eigen::Quaternionf& eye, float dt = 0.002f) {
    auto head = with_geom(at(massive(link("head"), 1.0f, Eigen::Vector3f::Constant(0.1f)), place),
                          geom(ShapeType::Box, {0.05f, 0.05f, 0.05f}, Eigen::Vector3f(0.6f, 0, 0), "mount"));
    head.sites = {site("eye", Eigen::Vector3f::Zero())};
    head.sites[0].orientation = eye;
    tsd::World w = world_of({free_body(head)});
    w.simulate_option.timestep = dt;
    w.simulate_option.disable_gravity = true;
    add_room(w);
    return w;
}

/// Where a ray from `o` along horizontal unit `d` meets the walls.
Eigen::Vector3f wall_hit(const Eigen::Vector3f& o, const Eigen::Vector3f& d) {
    float t = INFINITY;
    if (std::abs(d.x()) > 1e-6f) t = std::min(t, ((d.x() > 0 ? kA : -kA) - o.x()) / d.x());
    if (std::abs(d.y()) > 1e-6f) t = std::min(t, ((d.y() > 0 ? kB : -kB) - o.y()) / d.y());
    return o + t * d;
}

void expect_point(const std::vector<float>& values, std::size_t beam, const Eigen::Vector3f& expected) {
    SCOPED_TRACE(::testing::Message() << "beam " << beam);
    EXPECT_NEAR(values.at(3 * beam), expected.x(), 1e-4f);
    EXPECT_NEAR(values.at(3 * beam + 1), expected.y(), 1e-4f);
    EXPECT_NEAR(values.at(3 * beam + 2), expected.z(), 1e-4f);
}

TEST(LidarInARoom, EveryBeamOfARingHitsTheWallsAtTheirDistance) {
    const Eigen::Vector3f o(0.5f, -0.4f, 0.2f);
    // The eye's z axis turned onto −y and its y axis onto +z: the ring lies level.
    tsd::World w = head_in_room(o, Eigen::Quaternionf(Eigen::AngleAxisf(static_cast<float>(M_PI / 2), Eigen::Vector3f::UnitX())));
    const P ring{P::Grid{12, 1, {-180, 180}, {0, 0}}};
    w.sensors.lidar = {lidar("ring", ring, tsd::sensor::LidarExclude::ParentBody),
                       lidar("raw", ring, tsd::sensor::LidarExclude::None_),
                       lidar("updown", {P::Explicit{{{0, 90}, {0, -90}}}}, tsd::sensor::LidarExclude::ParentBody)};
    CompiledWorld cw(compile_world(w, sensor_plugins()));
    cw.step(2);
    const auto ring_values = reading(cw, "ring");
    const auto raw_values = reading(cw, "raw");
    ASSERT_EQ(ring_values.size(), 36u);
    for (std::size_t k = 0; k < 12; ++k) {
        const float az = static_cast<float>((-180.0 + 30.0 * static_cast<double>(k)) * M_PI / 180.0);
        const Eigen::Vector3f d(std::sin(az), -std::cos(az), 0.0f);
        expect_point(ring_values, k, wall_hit(o, d));
        // Beam 9 points along +x: without exclusion it stops on the head's own mount.
        expect_point(raw_values, k, k == 9 ? Eigen::Vector3f(o.x() + 0.55f, o.y(), o.z()) : wall_hit(o, d));
    }
    // Straight up leaves the room: no hit reads (0, 0, 0). Straight down meets the floor.
    const auto updown = reading(cw, "updown");
    expect_point(updown, 0, Eigen::Vector3f::Zero());
    expect_point(updown, 1, Eigen::Vector3f(o.x(), o.y(), -kC));
}

TEST(LidarInARoom, BeamsBeyondTheCutoffReadNoHit) {
    tsd::World w = head_in_room({0, 0, 0}, Eigen::Quaternionf::Identity());
    auto near = lidar("near", {P::Grid{8, 3, {-180, 180}, {-20, 20}}}, tsd::sensor::LidarExclude::ParentBody);
    near.cutoff = 1.0f;  // every wall and the floor are further away
    w.sensors.lidar = {near};
    CompiledWorld cw(compile_world(w, sensor_plugins()));
    cw.step();
    const auto values = reading(cw, "near");
    ASSERT_EQ(values.size(), 72u);
    for (const float v : values) EXPECT_EQ(v, 0.0f);
    // A snapshot lidar keeps no scan in progress.
    EXPECT_TRUE(cw.world.state.components.get<low::lidar::LidarScanState>().acc.empty());
}

TEST(LidarSpreading, EachBeamIsCastOncePerScanWhenItsSlotHasPassed) {
    // Ten beams along +x, one scan per second, steps of 3/8 s: a scan takes
    // 2⅔ steps, so scans start inside steps and carry beams over.
    const float dt = 0.375f;
    tsd::World w = head_in_room({0, -1.0f, 0.2f}, Eigen::Quaternionf::Identity(), dt);
    std::vector<std::array<float, 2>> beams(10, {90.0f, 0.0f});
    w.sensors.lidar = {lidar("sweep", {P::Explicit{beams}}, tsd::sensor::LidarExclude::ParentBody, 1.0f)};
    CompiledWorld cw(compile_world(w, sensor_plugins()));
    const std::uint64_t head = cw.low_link("head");
    cw.set_velocity(head, Eigen::Vector3f(0, 1.0f, 0));
    // Where step j (1-based) found the head along y: its kinematics, which the casts read.
    std::vector<float> y_at{0.0f};
    for (int j = 1; j <= 6; ++j) {
        cw.step();
        y_at.push_back(cw.position(head).y());
        const auto values = reading(cw, "sweep");
        if (j < 3) {
            for (const float v : values) EXPECT_EQ(v, 0.0f) << "step " << j;
            continue;
        }
        if (j != 3 && j != 6) continue;
        // Beam c of scan s is due when time reaches (10 s + c + 1) / 10 s:
        // it is cast in the step that contains that instant (ends included).
        const int s = j == 3 ? 0 : 1;
        for (int c = 0; c < 10; ++c) {
            const int due = (10 * s + c + 1) * 8;  // in units of 1/80 s
            const int step = (due + 29) / 30;      // steps are 30/80 s
            expect_point(values, static_cast<std::size_t>(c), Eigen::Vector3f(kA, y_at[static_cast<std::size_t>(step)], 0.2f));
        }
    }
    EXPECT_NE(y_at[3], y_at[4]);
}

TEST(LidarSpreading, TheTimeStepIsLockedToTheOneThePlanWasBuiltFor) {
    tsd::World w = head_in_room({0, 0, 0}, Eigen::Quaternionf::Identity());
    w.sensors.lidar = {lidar("slow", {P::Grid{36, 1, {-180, 180}, {0, 0}}}, tsd::sensor::LidarExclude::ParentBody, 10.0f)};
    CompiledWorld spreading(compile_world(w, sensor_plugins()));
    spreading.step();
    auto& options = spreading.model.components_mut().get_mut<rararerud_core::model::options::Options>();
    options.timestep = 0.004f;
    try {
        spreading.step();
        FAIL() << "stepped";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("model timestep cannot change after building a model with an "
                                                   "in-frame-spreading lidar (built with 0.002, current 0.004)"));
    }
    // Within the single-precision epsilon the step goes on.
    options.timestep = 0.002f + 1e-7f;
    EXPECT_NO_THROW(spreading.step());

    w.sensors.lidar[0].hz.reset();
    CompiledWorld snapshot(compile_world(w, sensor_plugins()));
    snapshot.model.components_mut().get_mut<rararerud_core::model::options::Options>().timestep = 0.004f;
    EXPECT_NO_THROW(snapshot.step());
}

TEST(LidarSpreading, AFailedCastLeavesTheReadingsAndScanStateInPlace) {
    tsd::World w = head_in_room({0, 0, 0}, Eigen::Quaternionf::Identity());
    w.sensors.lidar = {lidar("slow", {P::Grid{36, 1, {-180, 180}, {0, 0}}}, tsd::sensor::LidarExclude::ParentBody, 10.0f)};
    CompiledWorld cw(compile_world(w, sensor_plugins()));
    cw.step();
    // A step scratch without the broad phase's workspace: the cast cannot run.
    rararerud_core::data::PipelineData bare;
    bare.entries.insert(low::SensorFrameKinematics{});
    const low::stage::raycast::UpdateRaycastSensorStage stage;
    EXPECT_THROW(stage.run_with_mems({cw.model, cw.world.state, bare}, vorrik_utils::mem::mem_pool()), std::exception);
    EXPECT_TRUE(cw.world.state.components.contains<low::data::SensorData>());
    EXPECT_TRUE(cw.world.state.components.contains<low::lidar::LidarScanState>());
    EXPECT_NO_THROW(cw.step(60));
    const auto values = reading(cw, "slow");
    // Beam 27 at azimuth 90 looks along +x, past the excluded mount.
    expect_point(values, 27, Eigen::Vector3f(kA, 0, 0));
}

TEST(LidarGroups, LidarNamesAndPatternsTheModelCannotHoldFailTheCompile) {
    struct Case {
        std::function<void(tsd::sensor::LidarSensor&)> edit;
        const char* message;
    };
    const Case cases[] = {
        {[](auto& l) { l.site = "nose"; }, "invalid lidar site name: nose"},
        {[](auto& l) { l.pattern = {P::Grid{4, 0, {0, 0}, {0, 0}}}; }, "lidar grid vscan must be greater than zero"},
        {[](auto& l) { l.pattern = {P::Rings{{}, 4, {0, 0}}}; }, "lidar rings elevations must be non-empty"},
        {[](auto& l) { l.pattern = {P::Explicit{}}; }, "lidar explicit beams must be non-empty"},
        {[](auto& l) { l.pattern = {P::Grid{1u << 20, 2, {0, 0}, {0, 0}}}; }, "lidar \"l\" has more than 1048576 beams"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        tsd::World w = head_in_room({0, 0, 0}, Eigen::Quaternionf::Identity());
        w.sensors.lidar = {lidar("l", {P::Grid{4, 1, {0, 0}, {0, 0}}}, tsd::sensor::LidarExclude::ParentBody)};
        c.edit(w.sensors.lidar[0]);
        EXPECT_EQ(compile_failure(w), c.message);
    }
}

}  // namespace

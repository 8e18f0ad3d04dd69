/*
 * Compiles small scenes and checks what comes out: which batch each sensor lands in, where its
 * values sit, which compute flags are set, and the exact message when a name, a mocap link or a
 * lidar setting is refused. The scene built by one_of_each serves the layout, lookup and
 * unknown-name tests, so a change to it moves the offsets and indices they expect.
 */
#include "test_support/sensor_scene.hpp"

#include "rararerud_sensors/low/batch/contact.hpp"
#include "rararerud_sensors/low/batch/joint.hpp"
#include "rararerud_sensors/low/batch/site.hpp"
#include "rararerud_sensors/low/batch/site_dynamics.hpp"
#include "rararerud_sensors/low/batch/subtree.hpp"
#include "rararerud_sensors/low/batch/touch.hpp"
#include "rararerud_sensors/low/lidar/scan_state.hpp"

#include <rararerud_hl/error.hpp>

#include <gtest/gtest.h>

namespace {

using namespace rararerud_sensors::testing;
namespace sensor = tsd::sensor;
namespace low = rararerud_sensors::low;
using rararerud_sensors::apparent::ApparentSensorKind;
using rararerud_sensors::apparent::ApparentSensorModel;

// With no ref given, the reading is relative to the world frame.
sensor::FrameSensor frame(std::string name, sensor::ObjectType object, sensor::FrameSensorType type,
                          sensor::FrameSensorRef ref = {sensor::FrameSensorRef::World{}}) {
    return {std::move(name), std::move(object), std::move(ref), type};
}

sensor::ContactSensor contact(std::string name, sensor::ContactMatch match, sensor::ContactSensorReduce reduce,
                              std::uint64_t max_num, sensor::ContactSensorReport report) {
    return {std::move(name), std::move(match), max_num, report, reduce};
}

// A free box with a pad site and a hinged arm, over a floor.
tsd::World one_of_each() {
    // The arm is a child of the box through joint "j". The names given in this scene are the ones
    // the tests below look up or break.
    auto arm = with_sphere(with_joint(at(link("arm"), Eigen::Vector3f(0.3f, 0, 0)), "j"), "ag", 0.05f);
    auto box = with_geom(link("box", {arm}), geom(ShapeType::Box, {0.1f, 0.1f, 0.1f}, Eigen::Vector3f::Zero(), "bg"));
    box.sites = {site("pad", Eigen::Vector3f(0, 0, -0.1f))};
    tsd::World w = world_of({free_body(at(box, Eigen::Vector3f(0, 0, 1)))});
    w.hierarchy.geoms.push_back(geom(ShapeType::InfinitePlane, {0, 0, 0}, Eigen::Vector3f::Zero(), "floor"));
    auto& s = w.sensors;
    s.frame = {frame("pos", {sensor::ObjectType::Link{"box"}}, sensor::FrameSensorType::FramePos),
               frame("acc", {sensor::ObjectType::Link{"box"}}, sensor::FrameSensorType::FrameLinAcc),
               frame("quat", {sensor::ObjectType::Site{"pad"}}, sensor::FrameSensorType::FrameQuat)};
    s.joint = {{"jp", "j", sensor::JointSensorType::JointPos}};
    s.touch = {{"touch", "pad"}};
    s.subtree = {{"com", "box", sensor::SubtreeSensorType::Com}};
    // net reports found plus a force of 3 floats, 4 values in all; near reports one distance for
    // each of up to 2 contacts, 2 values.
    s.contact = {contact("net", {sensor::ContactMatch::GeomPair{"bg", "floor"}}, sensor::ContactSensorReduce::NetForce, 1,
                         {.found = true, .force = true}),
                 contact("near", {sensor::ContactMatch::LinkPair{"box", "arm"}}, sensor::ContactSensorReduce::MinDist, 2,
                         {.found = false, .dist = true})};
    tsd::sensor::LidarSensor lidar;
    lidar.name = "lidar";
    lidar.site = "pad";
    // Two explicit directions, so two beams, which take the last 6 of the scene's 27 values.
    lidar.pattern = {tsd::sensor::LidarPattern::Explicit{{{0, -90}, {0, 90}}}};
    s.lidar = {lidar};
    return w;
}

TEST(SensorLayout, OneSensorOfEachKindLandsInBatchOrder) {
    const auto model = compile_world(one_of_each(), sensor_plugins());
    const auto& sensors = model.components().get<low::SensorModel>();
    const auto& apparent = model.components().get<ApparentSensorModel>();
    ASSERT_EQ(sensors.batches.list.size(), 7u);
    EXPECT_NE(sensors.batches.find<low::batch::SiteKinematicsSensorBatch>(), nullptr);
    EXPECT_EQ(sensors.batches.index_by_type.at(vorrik_utils::type_index<low::batch::ContactSensorBatch>()), 5u);
    // Running sums of the batch sizes: 3 + 4 for pos and quat, 3 for acc, 1 for jp, 1 for touch, 3
    // for com and 4 + 2 for the contacts. The lidar starts at 21 and its 6 values bring the total
    // to 27.
    EXPECT_EQ(sensors.value_offsets, (std::vector<std::size_t>{0, 7, 10, 11, 12, 15, 21}));
    EXPECT_EQ(sensors.num_values, 27u);
    EXPECT_TRUE(sensors.has_dynamics_batch);
    // acc brings in inverse dynamics. No velocity flag appears, since no sensor in the scene reads
    // a velocity.
    EXPECT_EQ(sensors.compute_flags, low::INVERSE_DYNAMICS | low::FRAME_TRANSFORMS | low::CONTACT_FORCES);
    // The pad sits off the box origin: one frame for its quaternion, one for
    // the touch zone, one for the lidar.
    ASSERT_EQ(sensors.frames.size(), 3u);
    for (const auto& f : sensors.frames) EXPECT_TRUE(f.translation.isApprox(Eigen::Vector3f(0, 0, -0.1f)));

    struct Row {
        const char* name;
        ApparentSensorKind kind;
        std::size_t batch;
        std::size_t begin;
        std::size_t end;
    };
    // Columns are name, kind, batch index and half-open value range. The rows follow the batches,
    // not the order of declaration: quat is declared after acc but sits before it, in batch 0.
    const Row rows[] = {
        {"pos", ApparentSensorKind::Frame, 0, 0, 3},      {"quat", ApparentSensorKind::Frame, 0, 3, 7},
        {"acc", ApparentSensorKind::Frame, 1, 7, 10},     {"jp", ApparentSensorKind::Joint, 2, 10, 11},
        {"touch", ApparentSensorKind::Touch, 3, 11, 12},  {"com", ApparentSensorKind::Subtree, 4, 12, 15},
        {"net", ApparentSensorKind::Contact, 5, 15, 19},  {"near", ApparentSensorKind::Contact, 5, 19, 21},
        {"lidar", ApparentSensorKind::Lidar, 6, 21, 27},
    };
    ASSERT_EQ(apparent.sensors.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const auto& s = apparent.sensors[i];
        EXPECT_EQ(s.name, std::optional<std::string>(rows[i].name));
        EXPECT_EQ(s.kind, rows[i].kind);
        EXPECT_EQ(s.batch_index, rows[i].batch);
        EXPECT_EQ(s.value_range(sensors), std::make_pair(rows[i].begin, rows[i].end));
    }
    // A world's data must hold exactly as many values as the model counts.
    CompiledWorld w(compile_world(one_of_each(), sensor_plugins()));
    EXPECT_EQ(w.world.state.components.get<low::data::SensorData>().values.size(), 27u);
}

TEST(SensorLayout, ASceneWithoutSensorsHasEmptyBatchesAndNoStage) {
    CompiledWorld w(compile_world(world_of({free_body(with_sphere(link("b"), "g"))}), sensor_plugins()));
    const auto& model = w.model;
    const auto& sensors = model.components().get<low::SensorModel>();
    // One fewer than the 7 of the scene with a lidar: the other batches are made even when they
    // are empty.
    EXPECT_EQ(sensors.batches.list.size(), 6u);
    EXPECT_EQ(sensors.num_values, 0u);
    // The contact force flag and the dynamics marker are set even with no sensor, so neither shows
    // that a reading is wanted.
    EXPECT_EQ(sensors.compute_flags, low::CONTACT_FORCES);
    EXPECT_TRUE(sensors.has_dynamics_batch);
    EXPECT_TRUE(w.world.state.components.get<low::data::SensorData>().values.empty());
    // No scan state is made, which the raycast stage allows for by returning early when there is
    // nothing to cast.
    EXPECT_FALSE(w.world.state.components.contains<low::lidar::LidarScanState>());
}

TEST(SensorLookup, AnUnknownNameEndsTheLookup) {
    const auto model = compile_world(one_of_each(), sensor_plugins());
    // A known name comes first, so the error has to single out the one that failed.
    const std::string names[] = {"pos", "nope"};
    try {
        model.components().get<ApparentSensorModel>().find_by_names(names);
        FAIL();
    } catch (const rararerud_sensors::apparent::SensorNotFound& e) {
        EXPECT_STREQ(e.what(), "sensor 'nope' not found");
    }
}

TEST(SensorGroups, UnknownNamesFailTheCompileNamingThem) {
    struct Case {
        std::function<void(tsd::World&)> edit;
        const char* message;
    };
    // Where an edit gives two names, as in the contact pairs, the first is valid, so the message
    // must name the second.
    const Case cases[] = {
        {[](tsd::World& w) { w.sensors.subtree[0].link = "ghost"; }, "invalid link name: ghost"},
        {[](tsd::World& w) { w.sensors.frame[0].object_type = {sensor::ObjectType::Geom{"g?"}}; },
         "Geom name: 'g?' not found in the model"},
        {[](tsd::World& w) { w.sensors.touch[0].site = "nowhere"; }, "invalid site name"},
        {[](tsd::World& w) { w.sensors.joint[0].joint = "jj"; }, "Joint name: 'jj' not found in the model"},
        {[](tsd::World& w) { w.sensors.contact[0].match_ = {sensor::ContactMatch::GeomPair{"bg", "x"}}; },
         "missing geom :x"},
        {[](tsd::World& w) { w.sensors.contact[1].match_ = {sensor::ContactMatch::LinkPair{"box", "y"}}; },
         "failed to get link by name:y"},
        {[](tsd::World& w) { w.sensors.frame[1].object_type = {sensor::ObjectType::LinkInertia{"z"}}; },
         "invalid link name: z"},
    };
    // Each case breaks one name in a fresh copy of a scene that otherwise compiles, so the message
    // can come from that edit alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        tsd::World w = one_of_each();
        c.edit(w);
        EXPECT_EQ(compile_failure(w), c.message);
    }
}

TEST(SensorGroups, ASensorOnOrReferringToAMocapLinkFailsTheCompile) {
    struct Case {
        std::function<void(tsd::World&)> edit;
        const char* message;
    };
    const Case cases[] = {
        {[](tsd::World& w) { w.sensors.subtree = {{"s", "m", sensor::SubtreeSensorType::Com}}; },
         "attach sensor to a mocap link is not supported"},
        {[](tsd::World& w) {
             // The sensor itself sits on the free link b, so only its reference can be refused.
             w.sensors.frame = {frame("f", {sensor::ObjectType::Link{"b"}}, sensor::FrameSensorType::FramePos,
                                      {sensor::FrameSensorRef::Object{{sensor::ObjectType::Link{"m"}}}})};
         },
         "sensor reference to a mocap link is not supported"},
        {[](tsd::World& w) {
             tsd::sensor::LidarSensor l;
             l.site = "eye";
             w.sensors.lidar = {l};
         },
         "attach lidar sensor to a mocap link is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The true passed to body below makes m the mocap link; its site "eye" is there for the
        // lidar case.
        auto mocap = with_sphere(link("m"), "g");
        mocap.sites = {site("eye", Eigen::Vector3f::Zero())};
        tsd::World w = world_of({body(mocap, true), free_body(with_sphere(link("b"), "bg"))});
        c.edit(w);
        EXPECT_EQ(compile_failure(w), c.message);
    }
}

}  // namespace

namespace {

using namespace rararerud_sensors::testing;

TEST(LidarValidation, RatesAndSamplingAreCheckedBeforeAnythingIsBuilt) {
    struct Case {
        std::optional<std::string> name;
        tsd::sensor::LidarPattern pattern;
        std::optional<float> hz;
        const char* message;
    };
    using P = tsd::sensor::LidarPattern;
    // At 11 Hz the period is 1 / 11 = 0.0909 s, under the 0.1 s time step. A lidar without a name
    // must show up as "<unnamed>" in the message.
    const Case cases[] = {
        {"front", {P::Grid{std::nullopt, 4, {0, 0}, {0, 0}}}, std::nullopt,
         "Invalid sensor configuration: lidar \"front\" at index 1 grid pattern requires either hscan or reportrate"},
        {std::nullopt, {P::Grid{4, 4, {0, 0}, {0, 0}}}, 0.0f,
         "Invalid sensor configuration: lidar \"<unnamed>\" at index 1 must have a finite positive hz, got 0"},
        {"r", {P::Rings{{0.0f}, 8, {0, 360}}}, 11.0f,
         "Invalid sensor configuration: lidar \"r\" at index 1 has scan period 0.09090909 s shorter than timestep 0.1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        tsd::World w = world_of({free_body(with_sphere(link("b"), "g"))});
        w.simulate_option.timestep = 0.1f;
        tsd::sensor::LidarSensor fine;
        fine.hz = 10.0f;  // a period equal to the time step passes
        tsd::sensor::LidarSensor bad;
        bad.name = c.name;
        bad.pattern = c.pattern;
        bad.hz = c.hz;
        // The valid lidar goes first, so a message with index 1 shows that it passed and that the
        // index is the position in this list.
        w.sensors.lidar = {fine, bad};
        EXPECT_EQ(compile_failure(w), c.message);
    }
}

}  // namespace

/*
 * Compiles small models around one shared two-body tree and compares the sensor lists of the
 * resulting world; nothing is stepped. sensors() splices the sensor and asset text under test into
 * that tree, and sensor_failure() runs the same path but hands back the LoadError message. Tests
 * about warnings open their log capture before they compile, because the messages arise during the
 * compile and are read afterwards.
 */
#include "support.hpp"

#include <vorrik_log/testing/log_capture.hpp>

#include <gmock/gmock.h>

namespace {

using namespace mjcf2tsd::testing;
using ::testing::HasSubstr;
namespace sn = tsd::sensor;

// Bodies, joints and sites every sensor model below may name.
constexpr std::string_view kTree = R"(<body name="b"><joint name="j"/><geom name="g" size="0.1"/><site name="s"/>
  <body name="c"><joint name="k"/><geom name="h" size="0.1"/></body></body>)";

// `sensor_sections` holds whole sensor elements, not their contents, so one model can have two
// sections. `asset` goes inside the asset element, which stands empty when no profile is needed.
tsd::World sensors(std::string_view sensor_sections, std::string_view asset = "") {
    return compile("<mujoco><asset>" + std::string(asset) + "</asset><worldbody>" + std::string(kTree) +
                   "</worldbody>" + std::string(sensor_sections) + "</mujoco>");
}

// A compile that succeeds gives "compiled", which matches none of the expected fragments, so the
// calling check fails and prints that word. Exceptions other than LoadError pass through to the
// test.
std::string sensor_failure(std::string_view sensor_sections, std::string_view asset) {
    try {
        sensors(sensor_sections, asset);
    } catch (const common_compiler::LoadError& error) {
        return error.what();
    }
    return "compiled";
}

// The arguments follow the order of the braces in the return: name, object, reference, type. A
// nullopt name stands for a sensor written without one.
sn::FrameSensor frame(std::optional<std::string> name, sn::ObjectType object, sn::FrameSensorRef ref,
                      sn::FrameSensorType type) {
    return {std::move(name), std::move(object), std::move(ref), type};
}

// The two sensor sections are merged and sorted by kind, with file order kept inside a kind. The
// accelerometer, written in the second section, therefore comes before gyro g1 from the first,
// while g1 still precedes g2. Whole vectors are compared, so a change in order fails the test.
TEST(MjcfSensors, KindsLandInTheirListsInTheFixedOrder) {
    const tsd::World world = sensors(R"(<sensor><gyro site="s" name="g1"/><framepos objtype="body" objname="b"/>
      <jointpos joint="j" name="p"/><touch site="s" name="t"/><subtreecom body="b"/></sensor>
      <sensor><gyro site="s" name="g2"/><accelerometer site="s"/><velocimeter site="s"/><jointvel joint="k"/>
      <framequat objtype="xbody" objname="c" reftype="geom" refname="g"/><framelinvel objtype="site" objname="s"/>
      <frameangvel objtype="geom" objname="h"/><framelinacc objtype="site" objname="s"/>
      <framexaxis objtype="body" objname="b"/><frameyaxis objtype="site" objname="s"/>
      <framezaxis objtype="site" objname="s"/><subtreelinvel body="c"/><subtreeangmom body="b" name="m"/></sensor>)");
    using T = sn::FrameSensorType;
    // Site-mounted kinds such as gyro are expressed in the site's own frame, whereas frame sensors
    // without a reftype are relative to the world.
    const sn::FrameSensorRef local{sn::FrameSensorRef::Local{}}, global{sn::FrameSensorRef::World{}};
    const sn::ObjectType s{sn::ObjectType::Site{"s"}};
    // Gyro and frameangvel share the type FrameAngVel and differ in their reference, Local against
    // World; velocimeter and accelerometer pair with framelinvel and framelinacc in the same way.
    // An objtype of body becomes LinkInertia, while xbody becomes Link.
    EXPECT_EQ(world.sensors.frame,
              (std::vector<sn::FrameSensor>{
                  frame(std::nullopt, s, local, T::FrameLinAcc), frame(std::nullopt, s, local, T::FrameLinVel),
                  frame("g1", s, local, T::FrameAngVel), frame("g2", s, local, T::FrameAngVel),
                  frame(std::nullopt, {sn::ObjectType::LinkInertia{"b"}}, global, T::FramePos),
                  frame(std::nullopt, {sn::ObjectType::Link{"c"}}, {sn::FrameSensorRef::Object{{sn::ObjectType::Geom{"g"}}}},
                        T::FrameQuat),
                  frame(std::nullopt, s, global, T::FrameLinVel),
                  frame(std::nullopt, {sn::ObjectType::Geom{"h"}}, global, T::FrameAngVel),
                  frame(std::nullopt, s, global, T::FrameLinAcc),
                  frame(std::nullopt, {sn::ObjectType::LinkInertia{"b"}}, global, T::XAxis),
                  frame(std::nullopt, s, global, T::YAxis), frame(std::nullopt, s, global, T::ZAxis)}));
    // The jointpos on j comes from the first section and the jointvel on k from the second, both
    // ending up in one list.
    EXPECT_EQ(world.sensors.joint, (std::vector<sn::JointSensor>{{"p", "j", sn::JointSensorType::JointPos},
                                                                 {std::nullopt, "k", sn::JointSensorType::JointVel}}));
    EXPECT_EQ(world.sensors.touch, (std::vector<sn::TouchSensor>{{"t", "s"}}));
    EXPECT_EQ(world.sensors.subtree, (std::vector<sn::SubtreeSensor>{{std::nullopt, "b", sn::SubtreeSensorType::Com},
                                                                     {std::nullopt, "c", sn::SubtreeSensorType::LinVel},
                                                                     {"m", "b", sn::SubtreeSensorType::AngMom}}));
}

// Force is written four times over two sections and still gives one message. The messages follow a
// fixed order of kinds, not the file: normal is reported before fromto although it is written
// after it, and both precede jointlimitpos.
TEST(MjcfSensors, UnsupportedKindsWarnOnceEach) {
    vorrik_log::testing::LogCapture capture("mjcf2tsd::compile::sensors");
    const tsd::World world = sensors(R"(<sensor><force site="s"/><force site="s"/><force site="s"/><torque site="s"/>
      <jointlimitpos joint="j"/><ballquat joint="j"/><tendonpos tendon="t"/><actuatorfrc actuator="a"/>
      <frameangacc objtype="site" objname="s"/><distance geom1="g" geom2="h"/></sensor>
      <sensor><fromto geom1="g" geom2="h"/><normal geom1="g" geom2="h"/><force site="s"/></sensor>)");
    // Ignored kinds leave no entry behind. The tendon t and the actuator a do not exist in this
    // model, yet naming them does not stop the compile.
    EXPECT_EQ(world.sensors, sn::SensorSet{});
    std::vector<std::string> expected;
    for (const char* kind : {"forces", "torques", "distance", "normal", "fromto", "jointlimitpos", "ballquat", "tendonpos",
                             "actuatorfrc", "frameangacc"}) {
        // The messages say "forces" and "torques" where the XML elements are singular; the other
        // kinds are spelled as in the file.
        expected.push_back(std::string("Sensor/") + kind + " is not supported yet, will be ignored");
    }
    EXPECT_EQ(capture.messages(), expected);
}

// A camera drops the sensor whether it is the measured object or the reference; the second sensor
// goes although its object is the valid site s.
TEST(MjcfSensors, CameraObjectsAreWarnedAboutAndDropped) {
    vorrik_log::testing::LogCapture capture("mjcf2tsd::compile::sensors");
    const tsd::World world = sensors(R"(<sensor><framequat objtype="camera" objname="cam"/>
      <framepos objtype="site" objname="s" reftype="camera" refname="cam"/></sensor>)");
    EXPECT_TRUE(world.sensors.frame.empty());
    // Two copies of one message: this warning is given per sensor, unlike the one for unsupported
    // kinds. The parentheses matter, as they select the count-and-value constructor.
    EXPECT_EQ(capture.messages(), std::vector<std::string>(2, "Camera objtype is not supported yet, will be ignored"));
}

// Of five contact sensors three are kept: those that name a pair of bodies, geoms or subtrees. The
// one matched by site and the one with geom2 alone are dropped with a warning, and the compile
// goes on.
TEST(MjcfSensors, ContactSensorsMatchReportAndReduce) {
    vorrik_log::testing::LogCapture capture("mjcf2tsd::compile::sensors");
    const tsd::World world = sensors(R"(<sensor><contact name="a" body1="b" body2="c"/>
      <contact geom1="g" geom2="h" num="4" data="force torque" reduce="maxforce"/>
      <contact subtree1="b" subtree2="c" reduce="netforce"/><contact name="s" site="s"/><contact geom2="h"/></sensor>)");
    const auto& c = world.sensors.contact;
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].match_, (sn::ContactMatch{sn::ContactMatch::LinkPair{"b", "c"}}));
    EXPECT_EQ(c[0].max_num, 1u);
    // With no data attribute the first flag alone is set. Writing "force torque" below sets the
    // second and third and clears that first one, so an explicit list replaces the default instead
    // of adding to it.
    EXPECT_EQ(c[0].report, (sn::ContactSensorReport{true, false, false, false, false, false, false}));
    EXPECT_EQ(c[0].reduce, sn::ContactSensorReduce::None_);
    EXPECT_EQ(c[0].name, "a");
    EXPECT_EQ(c[1].match_, (sn::ContactMatch{sn::ContactMatch::GeomPair{"g", "h"}}));
    EXPECT_EQ(c[1].max_num, 4u);
    EXPECT_EQ(c[1].report, (sn::ContactSensorReport{false, true, true, false, false, false, false}));
    EXPECT_EQ(c[1].reduce, sn::ContactSensorReduce::MaxForce);
    EXPECT_EQ(c[2].match_, (sn::ContactMatch{sn::ContactMatch::SubtreePair{"b", "c"}}));
    EXPECT_EQ(c[2].reduce, sn::ContactSensorReduce::NetForce);
    EXPECT_EQ(capture.messages(),
              (std::vector<std::string>{"The site for Contact sensor s has not supproted yet, will be ignored",
                                        "Contact sensor <unnamed> has no valid match specification, will be ignored"}));
}

// Pattern, cutoff and reportrate come from the lidar asset, while site, hz and exclude come from
// the sensor that refers to it.
TEST(MjcfSensors, LidarsTakeTheirAssetProfile) {
    const tsd::World world = sensors(
        R"(<sensor><lidar name="grid" asset="g" site="s"/><lidar asset="r" site="s" hz="10" exclude="none"/></sensor>)",
        R"(<lidar name="g" hscan="8" vscan="2" hrange="-90 90" vrange="-10 10"/>
           <lidar name="r" pattern="rings" reportrate="200" hrange="0 360" elevations="-5 0 5" cutoff="30" hzrange="10 20"/>)");
    const auto& l = world.sensors.lidar;
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].name, "grid");
    EXPECT_EQ(l[0].site, "s");
    // Neither the grid profile nor its sensor gives a cutoff or an exclusion, so these two are the
    // defaults.
    EXPECT_EQ(l[0].cutoff, 100.0F);
    EXPECT_EQ(l[0].exclude, sn::LidarExclude::ParentBody);
    EXPECT_EQ(l[0].pattern, (sn::LidarPattern{sn::LidarPattern::Grid{8, 2, {-90, 90}, {-10, 10}}}));
    // Both rates are optional and must be absent here, since the or-expression is true as soon as
    // one holds a value.
    EXPECT_FALSE(l[0].hz || l[0].reportrate);
    EXPECT_EQ(l[1].pattern, (sn::LidarPattern{sn::LidarPattern::Rings{{-5, 0, 5}, std::nullopt, {0, 360}}}));
    EXPECT_EQ(l[1].cutoff, 30.0F);
    EXPECT_EQ(l[1].exclude, sn::LidarExclude::None_);
    // The rate of 10 sits on the lower end of the profile's hzrange of 10 to 20 and is accepted.
    EXPECT_EQ(l[1].hz, 10.0F);
    EXPECT_EQ(l[1].reportrate, 200.0F);
}

// This profile has a reportrate and an hzrange, so a sensor using it must give an hz from 10 to
// 20. The cases fail in turn for an unknown asset, a missing hz, 5 below the range and 20.5 above
// it.
TEST(MjcfSensors, LidarsThatBreakTheirProfileStopTheCompile) {
    const char* const profile = R"(<lidar name="r" reportrate="200" hzrange="10 20"/>)";
    EXPECT_THAT(sensor_failure(R"(<sensor><lidar asset="x" site="s"/></sensor>)", profile),
                HasSubstr("lidar references unknown asset `x`"));
    EXPECT_THAT(sensor_failure(R"(<sensor><lidar asset="r" site="s"/></sensor>)", profile),
                HasSubstr("lidar profile `r` with reportrate requires sensor hz"));
    EXPECT_THAT(sensor_failure(R"(<sensor><lidar asset="r" site="s" hz="5"/></sensor>)", profile),
                HasSubstr("lidar hz 5 must be within hzrange [10, 20]"));
    EXPECT_THAT(sensor_failure(R"(<sensor><lidar asset="r" site="s" hz="20.5"/></sensor>)", profile),
                HasSubstr("lidar hz 20.5 must be within hzrange [10, 20]"));
    // The same profile compiles with hz 10, which shows that the failures above come from the
    // sensors and that the lower bound is inclusive.
    EXPECT_EQ(sensors(R"(<sensor><lidar asset="r" site="s" hz="10"/></sensor>)", profile).sensors.lidar.size(), 1u);
}

// Counts from the file size the sensor buffers: the reader's caps hold
// before the compile sizes anything.
TEST(MjcfSensors, CountsFromTheFileAreCappedBeforeTheCompile) {
    EXPECT_THAT(sensor_failure(R"(<sensor><contact geom1="g" geom2="h" num="100000000"/></sensor>)", ""),
                HasSubstr("num"));
    // The grid asks for 100000 × 100000 = 10,000,000,000 beams, more than a 32-bit count can hold.
    EXPECT_THAT(sensor_failure(R"(<sensor><lidar asset="big" site="s"/></sensor>)",
                               R"(<lidar name="big" hscan="100000" vscan="100000"/>)"),
                HasSubstr("lidar"));
}

}  // namespace

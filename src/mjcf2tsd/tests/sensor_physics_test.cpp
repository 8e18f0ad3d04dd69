#include "road_support.hpp"
#include "test_support/sensor_scene.hpp"

#include <cmath>
#include <numbers>

namespace {

using namespace mjcf2tsd::testing;
using rararerud_sensors::testing::reading;

// A motor turns a hinge of moment 0.25 from rest with gravity off: the
// position and velocity sensors read ½·α·t² and α·t, α = u/I.
TEST(MjcfSensorRoad, JointSensorsOfADrivenHingeReadItsMotion) {
    auto w = simulate(R"(<mujoco><option timestep="0.001" gravity="0 0 0"/><worldbody>
      <body><joint name="axle" axis="0 0 1"/><inertial pos="0 0 0" mass="1" diaginertia="0.25 0.25 0.25"/></body>
      </worldbody><actuator><motor joint="axle"/></actuator>
      <sensor><jointpos name="q" joint="axle"/><jointvel name="qd" joint="axle"/></sensor></mujoco>)");
    set_ctrls(w, {0.5F});
    w.step(400);
    const float alpha = 0.5F / 0.25F, t = 0.4F, dt = 0.001F;
    ASSERT_EQ(reading(w, "q").size(), 1u);
    ASSERT_EQ(reading(w, "qd").size(), 1u);
    // Within one step of the analytic motion, whichever side of the step
    // the sensors are read on.
    EXPECT_NEAR(reading(w, "q")[0], 0.5F * alpha * t * t, alpha * t * dt * 1.01F);
    EXPECT_NEAR(reading(w, "qd")[0], alpha * t, alpha * dt * 1.01F);
}

// An arm on a hinge about z, turned by 0.7 rad, carries a body 0.3 out:
// the frame position sensor reads (0.3·cos 0.7, 0.3·sin 0.7, 0.5).
TEST(MjcfSensorRoad, AFramePositionSensorReadsTheBodysPose) {
    auto w = simulate(R"(<mujoco><option gravity="0 0 0"/><worldbody>
      <body pos="0 0 0.5"><joint axis="0 0 1"/><geom size="0.05"/>
        <body name="tip" pos="0.3 0 0"><geom size="0.02"/></body></body></worldbody>
      <sensor><framepos name="p" objtype="xbody" objname="tip"/></sensor></mujoco>)");
    w.dofs().pos.at(0) = 0.7F;
    w.step();
    const Eigen::Vector3f expected(0.3F * std::cos(0.7F), 0.3F * std::sin(0.7F), 0.5F);
    ASSERT_EQ(reading(w, "p").size(), 3u);
    const Eigen::Vector3f got = rararerud_sensors::testing::vec3(reading(w, "p"));
    EXPECT_LT((got - expected).norm(), 1e-5F);
}

// A 2 kg box at rest on the floor; the touch site covers its bottom face.
TEST(MjcfSensorRoad, ATouchSensorUnderARestingBoxReadsItsWeight) {
    auto w = simulate(R"(<mujoco><option timestep="0.001"/><worldbody><geom type="plane" size="0 0 1"/>
      <body pos="0 0 0.101"><freejoint/><geom type="box" size="0.1 0.1 0.1" mass="2"/>
        <site name="sole" type="box" pos="0 0 -0.1" size="0.11 0.11 0.02"/></body></worldbody>
      <sensor><touch name="t" site="sole"/></sensor></mujoco>)");
    w.step(1500);
    ASSERT_EQ(reading(w, "t").size(), 1u);
    EXPECT_NEAR(reading(w, "t").at(0) / (2.0F * 9.81F), 1.0F, 0.01F);
}

// A lidar 1.5 m above the floor looking down (its site turned half round
// x): the beam at azimuth a and elevation e meets the floor 1.5 / (cos a ·
// cos e) from the eye. Each beam reports its hit point; beams run column
// by column.
TEST(MjcfSensorRoad, ALidarAboveAPlaneReadsThePlanesDistanceOnEveryBeam) {
    auto w = simulate(R"(<mujoco><asset><lidar name="scan" hscan="5" vscan="3" hrange="-40 40" vrange="-20 20"/></asset>
      <worldbody><geom type="plane" size="0 0 1"/>
        <body name="mast" pos="0 0 1.5"><site name="eye" euler="180 0 0"/></body></worldbody>
      <sensor><lidar name="l" asset="scan" site="eye"/></sensor></mujoco>)");
    w.step();
    const std::vector<float> values = reading(w, "l");
    ASSERT_EQ(values.size(), 15u * 3u);
    const float deg = std::numbers::pi_v<float> / 180.0F;
    const Eigen::Vector3f eye(0.0F, 0.0F, 1.5F);
    for (int column = 0; column < 5; ++column) {
        for (int row = 0; row < 3; ++row) {
            const float a = (-40.0F + 20.0F * static_cast<float>(column)) * deg;
            const float e = (-20.0F + 20.0F * static_cast<float>(row)) * deg;
            const std::size_t beam = static_cast<std::size_t>(column * 3 + row);
            const Eigen::Vector3f hit(values[3 * beam], values[3 * beam + 1], values[3 * beam + 2]);
            EXPECT_NEAR(hit.z(), 0.0F, 1e-4F) << beam;
            EXPECT_NEAR((hit - eye).norm(), 1.5F / (std::cos(a) * std::cos(e)), 1e-4F) << beam;
        }
    }
}

}  // namespace

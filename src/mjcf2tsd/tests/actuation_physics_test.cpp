#include "road_support.hpp"

#include <cmath>
#include <numbers>

namespace {

using namespace mjcf2tsd::testing;

// I·θ'' = gear·u with gravity off: after t the hinge turns at gear·u·t/I.
TEST(MjcfActuation, AMotorWithGearTwoAcceleratesAHingeByGearTimesControlOverInertia) {
    auto w = simulate(R"(<mujoco><option timestep="0.001" gravity="0 0 0"/><worldbody>
      <body name="wheel"><joint name="axle" axis="0 0 1"/>
        <inertial pos="0 0 0" mass="2" diaginertia="0.3 0.3 0.25"/></body></worldbody>
      <actuator><motor joint="axle" gear="2"/></actuator></mujoco>)");
    const float u = 0.5F;
    set_ctrls(w, {u});
    w.step(500);
    const float alpha = w.dofs().vel.at(0) / 0.5F;
    EXPECT_NEAR(alpha / (2.0F * u / 0.25F), 1.0F, 0.005F);
}

// A frictionless slide tilted by θ from the vertical: the body speeds up
// along it at g·cos θ. The axis is written unnormalised on purpose.
TEST(MjcfActuation, ASlideUnderGravityFallsAtGTimesCosTheAngleToTheVertical) {
    auto w = simulate(R"(<mujoco><option timestep="0.001"/><worldbody>
      <body name="slider"><joint name="rail" type="slide" axis="0 3 -4"/>
        <inertial pos="0 0 0" mass="1.5" diaginertia="0.01 0.01 0.01"/></body></worldbody></mujoco>)");
    w.step(400);
    const float cos_theta = 4.0F / 5.0F;
    EXPECT_NEAR(w.dofs().vel.at(0) / (9.81F * cos_theta * 0.4F), 1.0F, 0.005F);
}

// kp·(c − x) on a 1 kg slide with gravity off: a harmonic oscillator of
// angular frequency √(kp/m).
TEST(MjcfActuation, APositionActuatorOnASlideOscillatesAtTheRootOfKpOverMass) {
    const float dt = 0.0005F;
    auto w = simulate(R"(<mujoco><option timestep="0.0005" gravity="0 0 0"/><worldbody>
      <body><joint name="rail" type="slide" axis="1 0 0"/>
        <inertial pos="0 0 0" mass="1" diaginertia="0.01 0.01 0.01"/></body></worldbody>
      <actuator><position joint="rail" kp="100"/></actuator></mujoco>)");
    set_ctrls(w, {0.1F});
    std::vector<float> crossings;
    float last = -0.1F;
    for (int step = 1; step <= 8000 && crossings.size() < 7; ++step) {
        w.step();
        const float e = w.dofs().pos[0] - 0.1F;
        if ((last < 0.0F) != (e < 0.0F)) crossings.push_back(dt * (step - 1 + last / (last - e)));
        last = e;
    }
    ASSERT_GE(crossings.size(), 7u);
    // Crossings come twice a period.
    const float period = (crossings.back() - crossings.front()) / 3.0F;
    EXPECT_NEAR(2.0F * std::numbers::pi_v<float> / period / std::sqrt(100.0F / 1.0F), 1.0F, 0.01F);
}

// Two hinges pushed the same way by motors; the fixed tendon q1 + q2 is
// limited to 0.6. Alone each hinge would turn far past it; coupled, they
// stop with the sum at the limit. The soft limit (solref 0.02, 1) yields
// by (1 − d)·a / (d·k) with d = 0.95, k = 2500 s⁻² and a the unopposed
// acceleration (here 4 rad/s²): below 1e-4 rad, so 2e-3 bounds it.
TEST(MjcfActuation, AFixedTendonLimitStopsTwoCoupledHingesAtTheLimit) {
    const char* const model = R"(<mujoco><option timestep="0.001" gravity="0 0 0"/><worldbody>
      <body><joint name="a" axis="0 0 1" damping="0.5"/><inertial pos="0 0 0" mass="1" diaginertia="0.1 0.1 0.1"/>
        <body pos="1 0 0"><joint name="b" axis="0 0 1" damping="0.5"/>
          <inertial pos="0 0 0" mass="1" diaginertia="0.1 0.1 0.1"/></body></body></worldbody>
      %TENDON%
      <actuator><motor joint="a"/><motor joint="b"/></actuator></mujoco>)";
    auto with = [&](std::string tendon) {
        std::string text = model;
        text.replace(text.find("%TENDON%"), 8, tendon);
        return text;
    };
    auto free = simulate(with(""));
    auto limited = simulate(with(R"(<tendon><fixed limited="true" range="-0.6 0.6">
      <joint joint="a" coef="1"/><joint joint="b" coef="1"/></fixed></tendon>)"));
    for (auto* w : {&free, &limited}) {
        set_ctrls(*w, {0.4F, 0.4F});
        w->step(3000);
    }
    EXPECT_GT(free.dofs().pos[0] + free.dofs().pos[1], 1.2F);
    EXPECT_NEAR(limited.dofs().pos[0] + limited.dofs().pos[1], 0.6F, 2e-3F);
    EXPECT_GT(limited.dofs().pos[0], 0.05F);
    EXPECT_GT(limited.dofs().pos[1], 0.05F);
}

// A damper is the general actuator of affine gain (0, 0, -kv): a hinge it
// drives moves as under that actuator, step for step.
TEST(MjcfActuation, ADamperDrivesItsHingeAsTheGeneralActuatorItSpells) {
    const auto spinning = [](std::string actuator) {
        auto w = simulate(R"(<mujoco><option timestep="0.001" gravity="0 0 0"/><worldbody>
          <body><joint name="axle" axis="0 0 1"/><inertial pos="0 0 0" mass="1" diaginertia="0.2 0.2 0.25"/></body>
          </worldbody><actuator>)" + actuator + "</actuator></mujoco>");
        set_ctrls(w, {1.0F});
        w.dofs().vel.at(0) = 2.0F;
        w.step(1000);
        return w.dofs().vel.at(0);
    };
    const float damper = spinning(R"(<damper joint="axle" kv="0.5" ctrlrange="0 1"/>)");
    const float general = spinning(R"(<general joint="axle" gaintype="affine" gainprm="0 0 -0.5" ctrlrange="0 1"/>)");
    EXPECT_EQ(damper, general);
}

}  // namespace


#include "road_support.hpp"
#include "test_support/sensor_scene.hpp"

#include <cmath>
#include <numbers>

namespace {

using namespace mjcf2tsd::testing;
using rararerud_sensors::testing::reading;

// Ten copies of a point-like pendulum (mass 1 on a massless rod of 0.4):
// the odd ones start at different small angles, the even ones at rest.
// Each odd one swings at 2π·√(L/g); no even one moves.
TEST(MjcfReplicatePhysics, TenReplicatedPendulumsSwingIndependentlyWithOnePeriod) {
    const double dt = 0.0005, length = 0.4, inertia = 1e-5;
    auto w = simulate(R"(<mujoco><option timestep="0.0005" gravity="0 0 -9.81"/><worldbody>
      <replicate count="10" offset="0.5 0 0"><body name="p"><joint name="h" axis="0 1 0"/>
        <inertial pos="0 0 -0.4" mass="1" diaginertia="1e-5 1e-5 1e-5"/></body></replicate>
      </worldbody></mujoco>)");
    ASSERT_EQ(w.dofs().pos.size(), 10u);
    for (std::size_t i = 1; i < 10; i += 2) w.dofs().pos[i] = 0.01F * static_cast<float>(i);
    std::vector<std::vector<double>> crossings(10);
    std::vector<float> last(w.dofs().pos.begin(), w.dofs().pos.end());
    for (int step = 1; step <= 8000; ++step) {
        w.step();
        for (std::size_t i = 0; i < 10; ++i) {
            const float angle = w.dofs().pos[i];
            if (last[i] < 0.0F && angle >= 0.0F) crossings[i].push_back(dt * (step - 1 + last[i] / (last[i] - angle)));
            last[i] = angle;
        }
    }
    const double expected = 2.0 * std::numbers::pi * std::sqrt((length * length + inertia) / (9.81 * length));
    for (std::size_t i = 0; i < 10; ++i) {
        if (i % 2 == 0) {
            EXPECT_EQ(w.dofs().pos[i], 0.0F) << "pendulum " << i;
            continue;
        }
        ASSERT_GE(crossings[i].size(), 3u) << "pendulum " << i;
        const double period = (crossings[i].back() - crossings[i].front()) / static_cast<double>(crossings[i].size() - 1);
        EXPECT_NEAR(period / expected, 1.0, 0.01) << "pendulum " << i;
    }
}

// Five 2 kg boxes in a row at rest on a plane, a touch site under each:
// the replicated sensors together carry n·m·g.
TEST(MjcfReplicatePhysics, ARowOfReplicatedBoxesCarriesItsWholeWeight) {
    auto w = simulate(R"(<mujoco><option timestep="0.001"/><worldbody><geom type="plane" size="0 0 1"/>
      <replicate count="5" offset="0.4 0 0"><body name="box" pos="0 0 0.101"><freejoint/>
        <geom type="box" size="0.1 0.1 0.1" mass="2"/>
        <site name="sole" type="box" pos="0 0 -0.1" size="0.11 0.11 0.02"/></body></replicate></worldbody>
      <sensor><touch name="t" site="sole"/></sensor></mujoco>)");
    w.step(1500);
    float total = 0.0F;
    for (int i = 0; i < 5; ++i) {
        const std::vector<float> value = reading(w, "t" + std::to_string(i));
        ASSERT_EQ(value.size(), 1u) << i;
        total += value[0];
    }
    EXPECT_NEAR(total / (5.0F * 2.0F * 9.81F), 1.0F, 0.005F);
}

// One motor on the replicated hinge becomes three, each turning its own
// copy: with gravity off copy i spins up at u_i / I.
TEST(MjcfReplicatePhysics, AMotorOnAReplicatedHingeDrivesEachCopyOnItsOwn) {
    auto w = simulate(R"(<mujoco><option timestep="0.001" gravity="0 0 0"/><worldbody>
      <replicate count="3" offset="1 0 0"><body name="wheel"><joint name="axle" axis="0 0 1"/>
        <inertial pos="0 0 0" mass="1" diaginertia="0.25 0.25 0.25"/></body></replicate></worldbody>
      <actuator><motor name="m" joint="axle"/></actuator></mujoco>)");
    const std::vector<float> u{0.5F, -1.0F, 2.0F};
    set_ctrls(w, u);
    w.step(400);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(w.dofs().vel.at(i) / (u[i] / 0.25F * 0.4F), 1.0F, 0.005F) << "copy " << i;
    }
}

}  // namespace

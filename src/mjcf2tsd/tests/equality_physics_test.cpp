#include "road_support.hpp"
#include "test_support/swing_period.hpp"

#include <cmath>
#include <numbers>

namespace {

using namespace mjcf2tsd::testing;

// A free box welded to the world where it was authored. The soft weld
// (solref 0.02, 1: k = 2500 s⁻²) sags by about g·(1 − d)/(d·k) with
// d ≥ 0.9, under 0.5 mm; 1 mm bounds the drift.
TEST(MjcfEquality, AWeldToTheWorldHoldsABodyWhereItWasAuthored) {
    auto w = simulate(R"(<mujoco><worldbody><body name="box" pos="0.3 -0.2 1" euler="20 10 0"><freejoint/>
      <geom type="box" size="0.1 0.05 0.02"/></body></worldbody>
      <equality><weld body1="box" anchor="0.3 -0.2 1"/></equality></mujoco>)");
    const std::vector<float> start = w.dofs().pos;
    w.step(1000);
    const Eigen::Vector3f drift(w.dofs().pos[0] - start[0], w.dofs().pos[1] - start[1], w.dofs().pos[2] - start[2]);
    EXPECT_LT(drift.norm(), 1e-3F);
    for (int k = 3; k < 7; ++k) EXPECT_NEAR(w.dofs().pos[k], start[k], 1e-3F);
}

// A rod on a hinge carries a free ball joined to its tip by a connect at
// the ball's centre: the ball adds m·L² about the pivot and nothing else,
// so the pair swings as a compound pendulum of I = I_rod + m_b·L².
TEST(MjcfEquality, AConnectChainSwingsAsTheEquivalentPendulum) {
    auto w = simulate(R"(<mujoco><option timestep="0.0005"/><worldbody>
      <body name="rod"><joint name="pivot" axis="0 1 0"/><inertial pos="0 0 -0.5" mass="1" diaginertia="0.001 0.001 0.001"/></body>
      <body name="ball" pos="0 0 -1"><freejoint/><inertial pos="0 0 0" mass="1" diaginertia="0.001 0.001 0.001"/></body>
      </worldbody><equality><connect body1="ball" body2="rod" anchor="0 0 0"/></equality></mujoco>)");
    const double inertia = 0.001 + 1.0 * 0.25 + 1.0 * 1.0;
    const double torque_per_angle = 9.81 * (1.0 * 0.5 + 1.0 * 1.0);
    const double period = 2.0 * std::numbers::pi * std::sqrt(inertia / torque_per_angle);
    // Started at the bottom with a small swing speed, the ball moving with the tip.
    const float spin = 0.1F;
    w.dofs().vel.at(0) = spin;
    w.set_velocity(w.low_link("ball"), Eigen::Vector3f(-spin, 0.0F, 0.0F));
    const double swing = test_support::swing_period(
        20000, 0.0005, [&] { w.step(); }, [&] { return w.dofs().pos[0]; }, test_support::Crossing::Upward, 5);
    EXPECT_NEAR(swing / period, 1.0, 0.01);
}

}  // namespace

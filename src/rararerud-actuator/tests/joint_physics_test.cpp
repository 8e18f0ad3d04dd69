#include "fixture.hpp"

#include <rararerud_actuator/ext.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace rararerud_actuator::testing;

constexpr float kG = 9.81f;

// A position servo on a vertical hinge (no gravity torque) with moment I:
// I·θ'' = kp·(c − θ) − kv·θ', a damped oscillator of ωn = √(kp/I) and
// ζ = kv / (2·√(kp·I)). Zero crossings give the damped period, successive
// peaks the decay.
TEST(JointActuator, PositionServoHasTheSecondOrderResponseOfItsGains) {
    const float inertia = 0.5f, kp = 50.0f, kv = 1.0f;
    CompiledWorld w(compile_world(
        actuated({hinged("hinge", Eigen::Vector3f::UnitZ(), 1.0f, Eigen::Vector3f::Zero(), inertia)},
                 {on_joint("hinge", position(kp, kv))}),
        actuator_plugins()));
    const float dt = 0.001f, target = 0.3f;
    rararerud_actuator::ext::set_actuator_ctrls(w.world.state, std::vector<float>{target}, 0);
    std::vector<float> crossings, peaks;
    float previous = -target, slope = 0.0f;
    for (int i = 1; i <= 4000; ++i) {
        w.step();
        const float e = w.dofs().pos[0] - target;
        if ((previous < 0.0f) != (e < 0.0f)) crossings.push_back(i * dt - dt * e / (e - previous));
        const float new_slope = e - previous;
        if (i > 1 && (slope > 0.0f) != (new_slope > 0.0f)) peaks.push_back(std::fabs(previous));
        slope = new_slope;
        previous = e;
    }
    ASSERT_GE(crossings.size(), 4u);
    ASSERT_GE(peaks.size(), 3u);
    const float period = crossings[3] - crossings[1];
    const float wd = 2.0f * std::numbers::pi_v<float> / period;
    const float delta = std::log(peaks[0] / peaks[1]);  // half-period decrement: ζπ/√(1−ζ²)
    const float zeta = delta / std::sqrt(std::numbers::pi_v<float> * std::numbers::pi_v<float> + delta * delta);
    const float wn = wd / std::sqrt(1.0f - zeta * zeta);
    EXPECT_NEAR(wn, std::sqrt(kp / inertia), 0.02f * std::sqrt(kp / inertia));
    const float expected_zeta = kv / (2.0f * std::sqrt(kp * inertia));
    EXPECT_NEAR(zeta, expected_zeta, 0.02f * expected_zeta);
    // After 4 s the error lies inside the decay envelope e^(−ζ·ωn·t).
    const float envelope = target * std::exp(-expected_zeta * std::sqrt(kp / inertia) * 4.0f) / std::sqrt(1.0f - 0.01f);
    EXPECT_LE(std::fabs(w.dofs().pos[0] - target), envelope);
}

// A pendulum held horizontal: kp·(c − θ) balances m·g·l, so the steady
// error is m·g·l/kp (cos θ ≈ 1 at the small error).
TEST(JointActuator, PositionServoUnderGravitySettlesShortByMglOverKp) {
    const float mass = 2.0f, arm = 0.5f, kp = 400.0f;
    CompiledWorld w(compile_world(actuated({hinged("hinge", Eigen::Vector3f::UnitY(), mass, Eigen::Vector3f(arm, 0, 0), 0.01f)},
                                           {on_joint("hinge", position(kp, 20.0f))}),
                                  actuator_plugins()));
    w.step(5000);
    const float expected = mass * kG * arm / kp;
    EXPECT_NEAR(std::fabs(w.dofs().pos[0]), expected, 0.01f * expected);
    EXPECT_NEAR(w.dofs().vel[0], 0.0f, 1e-4f);
}

// I·ω' = kv·(c − ω): the speed reaches c with time constant I/kv.
TEST(JointActuator, VelocityServoReachesItsSpeed) {
    const float inertia = 0.2f, kv = 2.0f, speed = 3.0f;
    CompiledWorld w(compile_world(actuated({hinged("hinge", Eigen::Vector3f::UnitZ(), 1.0f, Eigen::Vector3f::Zero(), inertia)},
                                           {on_joint("hinge", act::ActuatorType::Velocity{kv})}),
                                  actuator_plugins()));
    actuator_data(w).set_ctrl(0, speed);
    w.step(100);  // one time constant
    EXPECT_NEAR(w.dofs().vel[0], speed * (1.0f - std::exp(-1.0f)), 0.02f * speed);
    w.step(1900);
    EXPECT_NEAR(w.dofs().vel[0], speed, 1e-3f);
}

// A force-limited damped servo is one bounded row: its impulse never leaves
// h·forcerange, and the link accelerates at most at limit / I.
TEST(JointActuator, ForceLimitedServoNeverExceedsItsRange) {
    const float inertia = 0.5f, limit = 2.0f, dt = 0.001f;
    auto servo = on_joint("hinge", position(100.0f, 5.0f));
    servo.forcerange = tsd::physics::Range{-limit, limit};
    CompiledWorld w(compile_world(actuated({hinged("hinge", Eigen::Vector3f::UnitZ(), 1.0f, Eigen::Vector3f::Zero(), inertia)},
                                           {servo}),
                                  actuator_plugins()));
    actuator_data(w).set_ctrl(0, 2.0f);
    float saturated = 0.0f;
    for (int i = 0; i < 10000; ++i) {
        const float v = w.dofs().vel[0];
        w.step();
        const float force = actuator_data(w).implicit_forces.at(0) / dt;
        ASSERT_LE(std::fabs(force), limit * (1.0f + 1e-4f));
        ASSERT_LE(std::fabs(w.dofs().vel[0] - v) / dt * inertia, limit * (1.0f + 1e-3f));
        saturated = std::max(saturated, std::fabs(force));
    }
    EXPECT_NEAR(saturated, limit, 1e-3f);
    EXPECT_NEAR(w.dofs().pos[0], 2.0f, 5e-2f);
}

// Dampratio 1 with kp 100 on a joint of mass 0.25 damps with kv = 10:
// the implicit damping of a position servo with ratio 1 is critical, so
// the response never overshoots.
TEST(JointActuator, DampRatioOneIsCriticalDamping) {
    CompiledWorld w(compile_world(
        actuated({hinged("hinge", Eigen::Vector3f::UnitZ(), 1.0f, Eigen::Vector3f::Zero(), 0.25f)},
                 {on_joint("hinge", position(100.0f, 1.0f, 0.0f, act::DampingType::Dampratio))}),
        actuator_plugins()));
    actuator_data(w).set_ctrl(0, 1.0f);
    float highest = 0.0f;
    for (int i = 0; i < 3000; ++i) {
        w.step();
        highest = std::max(highest, w.dofs().pos[0]);
    }
    EXPECT_LE(highest, 1.0f + 1e-3f);
    // Critical: after t = 0.2 s (ωn·t = 4) the error is (1 + ωn·t)·e^(−ωn·t).
    CompiledWorld again(compile_world(
        actuated({hinged("hinge", Eigen::Vector3f::UnitZ(), 1.0f, Eigen::Vector3f::Zero(), 0.25f)},
                 {on_joint("hinge", position(100.0f, 1.0f, 0.0f, act::DampingType::Dampratio))}),
        actuator_plugins()));
    actuator_data(again).set_ctrl(0, 1.0f);
    again.step(200);
    EXPECT_NEAR(1.0f - again.dofs().pos[0], 5.0f * std::exp(-4.0f), 0.02f * 5.0f * std::exp(-4.0f));
}

}  // namespace

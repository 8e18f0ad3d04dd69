/*
 * Runs actuators attached to a tendon through a compiled world of two hinges and checks joint
 * velocities, tendon length and build errors. Each test aims an actuator at a tendon by name, puts
 * it in a world whose one tendon is "pair" over joints a and b, and compiles that world. The first
 * two then set control 0 and step; the last expects compilation to throw.
 */
#include "fixture.hpp"

#include <rararerud_tendon/low/data.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace rararerud_actuator::testing;
namespace tendon = tarquen_scene_descriptor::tendon;

// Stores the tendon's name unchecked: a name the world lacks surfaces only in `compile_world`,
// which the "Pair" case relies on.
act::Actuator on_tendon(const std::string& name, Kind kind) {
    act::Actuator out;
    out.target.value = act::ActuatorTarget::Tendon{name};
    out.actuator_type.value = std::move(kind);
    return out;
}

tsd::World tendon_world(std::vector<act::Actuator> actuators, float weight_a, float weight_b) {
    // The last arguments, 0.5 and 0.2, are the inertias Ii that the motor test divides by.
    tsd::World world = actuated({hinged("a", Eigen::Vector3f::UnitZ(), 1.0f, Eigen::Vector3f::Zero(), 0.5f),
                                 hinged("b", Eigen::Vector3f::UnitZ(), 1.0f, Eigen::Vector3f::Zero(), 0.2f)},
                                std::move(actuators));
    tendon::JointTendon pair;
    pair.name = "pair";
    pair.joints = {{"a", weight_a}, {"b", weight_b}};
    world.tendon_set.joint_tendons = {pair};
    return world;
}

// A motor of control c and gear g on L = wa·qa + wb·qb drives each joint
// with wi·g·c: the accelerations are wi·g·c / Ii.
TEST(TendonActuator, AMotorSharesItsForceOutByTheTendonWeights) {
    auto motor = on_tendon("pair", act::ActuatorType::Motor{});
    motor.gear[0] = 3.0f;
    CompiledWorld w(compile_world(tendon_world({motor}, 0.5f, -1.0f), actuator_plugins()));
    actuator_data(w).set_ctrl(0, 2.0f);
    w.step(100);
    // Joint a: 0.5 · 3 · 2 = 3, over inertia 0.5 is 6, and 100 steps of 0.001 s make 0.6.
    EXPECT_NEAR(w.dofs().vel[0], 0.5f * 3.0f * 2.0f / 0.5f * 0.1f, 1e-3f);
    // The negative weight turns b the other way: -6 / 0.2 · 0.1 = -3.
    EXPECT_NEAR(w.dofs().vel[1], -1.0f * 3.0f * 2.0f / 0.2f * 0.1f, 1e-3f);
}

// A force-limited damped position servo on the tendon drives its length to
// the control while its row's impulse stays within h·forcerange.
TEST(TendonActuator, AForceLimitedServoDrivesTheLengthWithinItsRange) {
    auto servo = on_tendon("pair", position(20.0f, 4.0f));
    servo.forcerange = tsd::physics::Range{-1.0f, 1.0f};
    CompiledWorld w(compile_world(tendon_world({servo}, 1.0f, 2.0f), actuator_plugins()));
    actuator_data(w).set_ctrl(0, 0.4f);
    // The limit is checked after every step, because a check at the end alone would miss an excess
    // while the length is still far from 0.4.
    for (int i = 0; i < 4000; ++i) {
        w.step();
        const float impulse = w.world.state.components
                                  .get<rararerud_actuator::builtin::targets::tendon::TendonActuatorConstraintData>()
                                  .impulses.at(0);
        // The factor 1 + 1e-4 leaves room for float rounding. ASSERT ends the test at the first
        // excess instead of reporting it for thousands of steps.
        ASSERT_LE(std::fabs(impulse), 0.001f * (1.0f + 1e-4f));
    }
    const float length = w.world.state.components.get<rararerud_tendon::low::data::TendonKinematics>().length.at(0);
    EXPECT_NEAR(length, 0.4f, 1e-3f);
}

TEST(TendonActuator, RefusesWhatCannotBeBuilt) {
    auto ratio = on_tendon("pair", position(1.0f, 1.0f, 0.0f, act::DampingType::Dampratio));
    ratio.name = "servo";
    auto zero = on_tendon("pair", position(1.0f, 1.0f));
    zero.forcerange = tsd::physics::Range{-1.0f, 1.0f};
    // Gear 0 times weight 1 is 0, below the 1e-4 threshold.
    zero.gear[0] = 0.0f;
    const std::vector<std::pair<act::Actuator, std::string>> cases{
        {ratio, "Position actuator servo with dampratio cannot be attached to tendon pair yet"},
        {on_tendon("Pair", act::ActuatorType::Motor{}), "invalid tendon name"},
        {zero, "Actuator <unnamed> on tendon 'pair': a force-limited damped actuator needs a gear and a joint weight "
               "whose product is above 1e-4"},
    };
    for (const auto& [actuator, message] : cases) {
        try {
            compile_world(tendon_world({actuator}, 1.0f, 1.0f), actuator_plugins());
            // Reached only when nothing was thrown; the failure is recorded and the remaining
            // cases still run.
            ADD_FAILURE() << "compiled: " << message;
        } catch (const std::exception& failure) {
            EXPECT_EQ(std::string(failure.what()), message);
        }
    }
}

}  // namespace

// Whole steps through the default stage graph against analytic motion.

#include "step_fixture.hpp"

#include "test_support/swing_period.hpp"

#include "rararerud_core/pipeline/constraints/joint/frictionloss_data.hpp"
#include "rararerud_core/pipeline/constraints/joint/limit_data.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace step_test;
namespace joint = rc::model::joint;

// The expected values are worked with this figure, so it has to equal the strength of the gravity
// the stepped worlds use.
constexpr float kG = 9.81f;

using test_support::mean_period;

// The expected period is 2π·√(0.8 / 9.81) ≈ 1.794 s, so 6000 steps of 1 ms cover a little over
// three swings. Starting at 0.02 rad stretches the true period by only about θ²/16 = 2.5e-5 of
// itself, far below the 1e-3 tolerance; a much larger start would need the amplitude correction.
TEST(StepPhysicsTest, PendulumSwingsWithTheSmallAnglePeriod) {
    const float dt = 1e-3f;
    const float l = 0.8f;
    LowPhySceneBuilder builder(2);
    add_pendulum(builder, 1.5f, l);
    World world(make_model(std::move(builder), step_options(dt)));
    world.dofs().pos[0] = 0.02f;

    const std::vector<double> crossings = test_support::zero_crossings(
        6000, dt, [&] { world.step(); }, [&] { return double(world.dofs().pos[0]); });
    ASSERT_GE(crossings.size(), 3u);
    const double expected = 2.0 * std::numbers::pi * std::sqrt(l / kG);
    EXPECT_NEAR(mean_period(crossings), expected, 1e-3 * expected);
}

TEST(StepPhysicsTest, DoublePendulumEnergyStaysBounded) {
    const float dt = 1e-3f;
    const float m1 = 1.0f, m2 = 0.5f, l1 = 1.0f, l2 = 0.7f;
    LowPhySceneBuilder builder(2);
    const std::uint64_t upper = add_pendulum(builder, m1, l1);
    add_pendulum(builder, m2, l2, upper, Eigen::Vector3f(0.0f, 0.0f, -l1));
    World world(make_model(std::move(builder), step_options(dt)));
    world.dofs().pos = {1.2f, -0.6f};

    // Point masses: positions from the absolute angles of both rods.
    const auto energy = [&] {
        // The second joint's angle is relative to the first rod, so the absolute angle and rate of
        // the lower rod are sums. The start of (1.2, −0.6) puts the rods at 1.2 and 0.6 rad.
        const auto& dofs = world.dofs();
        const double a1 = dofs.pos[0], a2 = dofs.pos[0] + dofs.pos[1];
        const double w1 = dofs.vel[0], w2 = dofs.vel[0] + dofs.vel[1];
        const double x1dot = l1 * std::cos(a1) * w1, z1dot = l1 * std::sin(a1) * w1;
        const double x2dot = x1dot + l2 * std::cos(a2) * w2, z2dot = z1dot + l2 * std::sin(a2) * w2;
        const double z1 = -l1 * std::cos(a1), z2 = z1 - l2 * std::cos(a2);
        return 0.5 * m1 * (x1dot * x1dot + z1dot * z1dot) + 0.5 * m2 * (x2dot * x2dot + z2dot * z2dot) +
               kG * (m1 * z1 + m2 * z2);
    };
    const double start = energy();
    // The scale of the energy exchanged: the drop from the start to hanging still.
    const double scale = start - kG * (-m1 * l1 - m2 * (l1 + l2));
    // The worst deviation over the whole 5 s is kept, since the energy error may swing back by the
    // last step. The scale is about 10 J here, so the bound is about 0.2 J.
    double worst = 0.0;
    for (int n = 0; n < 5000; ++n) {
        world.step();
        worst = std::max(worst, std::abs(energy() - start));
    }
    EXPECT_LT(worst, 0.02 * scale);
    // A world that never moved would also keep its energy, so the test asks for motion too.
    EXPECT_GT(std::abs(world.dofs().vel[0]) + std::abs(world.dofs().vel[1]), 0.0f);
}

// The order of the update is what this pins: velocity first, then position with the new velocity.
// After 50 steps z is 1.5 − 1.2508 = 0.2492, while the continuous parabola gives 0.2738, a gap far
// wider than the 1e-4 tolerance.
TEST(StepPhysicsTest, FreeBodyFollowsTheDiscreteParabola) {
    const float dt = 0.01f;
    LowPhySceneBuilder builder(2);
    add_free_body(builder, body(2.0f, Eigen::Vector3f::Zero(), Eigen::Vector3f(0.1f, 0.2f, 0.3f)));
    World world(make_model(std::move(builder), step_options(dt)));
    world.dofs().vel = {1.0f, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f};

    const int steps = 50;
    for (int n = 0; n < steps; ++n) world.step();
    // Semi-implicit Euler: v_k = v0 − k·g·dt, x_n = dt·Σ_{k=1..n} v_k.
    const double t = steps * dt;
    const double z = 3.0 * t - kG * dt * dt * steps * (steps + 1) / 2.0;
    const auto& dofs = world.dofs();
    EXPECT_NEAR(dofs.pos[0], t, 1e-5);
    EXPECT_NEAR(dofs.pos[1], 0.0, 1e-6);
    EXPECT_NEAR(dofs.pos[2], z, 1e-4);
    EXPECT_NEAR(dofs.vel[2], 3.0 - kG * t, 1e-4);
    EXPECT_NEAR(dofs.acc[2], -kG, 1e-3);
    // The orientation stays the identity.
    EXPECT_NEAR(dofs.pos[6], 1.0f, 1e-6);
}

// The same numbers as the integrator's own free-body case, but through a whole step, so tolerances
// replace exact equality. Gravity is off to keep z at zero.
TEST(StepPhysicsTest, FreeBodySpinIntegratesAsTheWorkedExample) {
    const float pi = std::numbers::pi_v<float>;
    LowPhySceneBuilder builder(2);
    add_free_body(builder, body(2.0f, Eigen::Vector3f::Zero(), Eigen::Vector3f(0.1f, 0.2f, 0.3f)));
    auto options = step_options(0.01f);
    options.disable_gravity = true;
    World world(make_model(std::move(builder), options));
    world.dofs().vel = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, pi};

    world.step();
    const auto& dofs = world.dofs();
    const float z = 0.005f * pi;
    const float norm = std::sqrt(z * z + 1.0f);
    EXPECT_NEAR(dofs.pos[0], 0.01f, 1e-7);
    EXPECT_NEAR(dofs.pos[1], 0.0f, 1e-7);
    EXPECT_NEAR(dofs.pos[2], 0.0f, 1e-7);
    EXPECT_NEAR(dofs.pos[3], 0.0f, 1e-7);
    EXPECT_NEAR(dofs.pos[4], 0.0f, 1e-7);
    EXPECT_NEAR(dofs.pos[5], z / norm, 1e-6);
    EXPECT_NEAR(dofs.pos[6], 1.0f / norm, 1e-6);
    // A spin about a principal axis keeps its rate.
    EXPECT_NEAR(dofs.vel[5], pi, 1e-5);
}

// With I = 2·0.5² = 0.5 the period is 2π / √6 ≈ 2.57 s, so 8 s hold about three swings. The spring
// is linear, so the 0.3 rad start does not alter the period.
TEST(StepPhysicsTest, SpringOscillatesAtItsNaturalFrequency) {
    const float dt = 1e-3f;
    const float m = 2.0f, l = 0.5f, k = 3.0f;
    LowPhySceneBuilder builder(2);
    LowLinkDesc desc = link(0, joint::kHinge, PluckerTransform::identity(), body(m, Eigen::Vector3f(0.0f, 0.0f, -l)),
                            Eigen::Vector3f::UnitY());
    desc.spring = rc::model::scene_builder::SpringDesc{.stiffness = k, .damping = 0.0f, .target_pos = 0.0f, .mode = 0};
    builder.add_link(desc);
    auto options = step_options(dt);
    // Gravity would add a torque of up to m·g·l = 9.81 N·m, more than the spring's own, and change
    // the period.
    options.disable_gravity = true;
    World world(make_model(std::move(builder), options));
    world.dofs().pos[0] = 0.3f;

    const std::vector<double> crossings = test_support::zero_crossings(
        8000, dt, [&] { world.step(); }, [&] { return double(world.dofs().pos[0]); });
    ASSERT_GE(crossings.size(), 3u);
    // ω = √(k / I) with I = m·l².
    const double expected = 2.0 * std::numbers::pi / std::sqrt(k / (m * l * l));
    EXPECT_NEAR(mean_period(crossings), expected, 1e-3 * expected);
}

}  // namespace

namespace {

/// A horizontal arm on a hinge about y: gravity turns it towards positive
/// angles with the torque m·g·l·cos(q).
LowLinkDesc horizontal_arm(float m, float l) {
    return link(0, joint::kHinge, PluckerTransform::identity(), body(m, Eigen::Vector3f(l, 0.0f, 0.0f)),
                Eigen::Vector3f::UnitY());
}

TEST(StepPhysicsTest, JointDrivenIntoItsLimitStopsThereAndTheLimitHoldsGravity) {
    const float m = 2.0f, l = 0.5f, dt = 0.005f, upper = 0.4f;
    LowPhySceneBuilder builder(2);
    LowLinkDesc desc = horizontal_arm(m, l);
    desc.limit_range = {-1.0f, upper};
    desc.limit_force.value = rc::model::constraint::ConstraintForceModel::Hard{0.0f, 0.2f};
    builder.add_link(desc);
    World world(test_support::make_model(std::move(builder), step_options(dt)));

    // The reference is taken once and read after every step, so it relies on steps updating this
    // slot in place.
    const auto& slot =
        world.state.components.get<rc::pipeline::constraints::joint::limit::JointLimitData>().dof_limits[0];
    float highest = 0.0f;
    // These 2 s let the arm land and settle before anything is summed; it needs only about 0.2 s
    // to reach the limit.
    for (int n = 0; n < 400; ++n) {
        world.step();
        highest = std::max(highest, world.dofs().pos[0]);
    }
    // A hard limit lets the arm rest on it: each step that presses into the
    // limit gets a row, one that leaves it does not, so the arm stays within
    // one step's fall of the limit.
    double impulses = 0.0, gravity = 0.0, speed = 0.0;
    const int steps = 200;
    for (int n = 0; n < steps; ++n) {
        // Gravity's torque is taken at the pose the step starts from, so it must be added before
        // stepping.
        gravity += m * kG * l * std::cos(world.dofs().pos[0]) * dt;
        world.step();
        // The impulse counts only in steps where the limit has a row.
        if (slot.active) impulses += slot.lambda;
        speed += world.dofs().vel[0];
        highest = std::max(highest, world.dofs().pos[0]);
    }
    // The arm lands at about √(2·(g/l)·sin 0.4) ≈ 3.9 rad/s and may travel one step at that speed,
    // about 0.02 rad, past the limit.
    EXPECT_LT(highest, upper + 0.03f);
    EXPECT_NEAR(world.dofs().pos[0], upper, 2e-3f);
    // The speed is averaged because single steps may press into the limit or leave it.
    EXPECT_NEAR(speed / steps, 0.0, 1e-3);
    // The limit's impulses cancel gravity's.
    EXPECT_NEAR(impulses, -gravity, 0.02 * gravity);
}

// Gravity's torque is 9.81 N·m, so the two ratios put the threshold at about 14.7, which holds the
// arm, and 4.9, which lets it slip.
TEST(StepPhysicsTest, FrictionLossHoldsBelowItsThresholdAndSlipsAbove) {
    const float m = 2.0f, l = 0.5f, dt = 0.005f;
    const float torque = m * kG * l;
    for (const float ratio : {1.5f, 0.5f}) {
        LowPhySceneBuilder builder(2);
        LowLinkDesc desc = horizontal_arm(m, l);
        desc.frictionloss = ratio * torque;
        builder.add_link(desc);
        World world(test_support::make_model(std::move(builder), step_options(dt)));
        const int steps = 20;
        for (int n = 0; n < steps; ++n) world.step();
        const auto& slot =
            world.state.components.get<rc::pipeline::constraints::joint::frictionloss::FrictionLossLambdas>().slots[0];
        ASSERT_TRUE(slot.active);
        if (ratio > 1.0f) {
            EXPECT_NEAR(world.dofs().vel[0], 0.0f, 1e-6f);
            EXPECT_NEAR(world.dofs().pos[0], 0.0f, 1e-6f);
            // While holding, the impulse is only what cancels gravity, not the larger threshold.
            EXPECT_NEAR(slot.lambda, -torque * dt, 1e-3f * torque * dt);
        } else {
            // Slides with (m·g·l − loss) / (m·l²) while the angle stays small.
            const float expected = (1.0f - ratio) * torque / (m * l * l) * dt * steps;
            // The expected rate is 0.5·9.81 / 0.5·0.005·20 = 0.981 rad/s. The arm has turned only
            // about 0.05 rad by then, so cos(q) is still within 0.2 % of 1.
            EXPECT_NEAR(world.dofs().vel[0], expected, 0.01f * expected);
            // Once slipping, the impulse sits at the threshold, loss·dt ≈ 0.0245, and opposes the
            // motion.
            EXPECT_NEAR(slot.lambda, -ratio * torque * dt, 1e-5f);
        }
    }
}

}  // namespace

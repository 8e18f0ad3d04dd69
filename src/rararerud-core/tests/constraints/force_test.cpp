/*
 * Checks how ranged_force turns a constraint model, an error, a velocity and a time step into the
 * parameters of one bounded row. Small builders wrap each model variant, and a table of
 * hand-computed cases covers hard, force spring, acceleration spring and impedance behaviour. The
 * impedance curve is also tested alone through impedance_value, since the soft formulas depend on
 * it. The remaining tests fix which inputs stop with a panic and which, such as negative damping,
 * still go through the formulas.
 */
#include "rararerud_core/pipeline/constraints/force.hpp"

#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace rararerud_core::pipeline::constraints::force;
using tarquen_scene_descriptor::force::ImpedanceSpring;
using tarquen_scene_descriptor::force::StiffnessDamping;
using M = ConstraintForceModel;

constexpr float kInf = std::numeric_limits<float>::infinity();

M hard(float bounciness, float erp) { return M{M::Hard{bounciness, erp}}; }
M force_spring(float k, float d) { return M{M::ForceSpring{{k, d}}}; }
M acc_spring(float k, float d) { return M{M::AccelerationSpring{{k, d}}}; }
M impedance(float k, float d, Impedance curve) { return M{M::Impedance{ImpedanceSpring{{k, d}, curve}}}; }

// The lambda bounds are absent because every case passes the same pair and expects it back
// unchanged.
struct Expected {
    float bounciness;
    float scale;
    float add;
    float bias;
};

// One call of ranged_force: `clamp` lets a stiff spring raise its damping to max(d, 0.5 · dt · k −
// 2 / dt), `error` is signed, and `name` labels a failure.
struct Case {
    std::string name;
    M model;
    bool clamp;
    float error;
    float velocity;
    float dt;
    Expected expected;
};

// Hard rows expect bias = error · erp / dt, here −0.01 · 0.2 / 0.01 = −0.2, whatever the velocity.
// Impedance rows use D = i + d · (i / dmax) · dt, scale = 1 + (1 − i) / D and bias = (error · (i /
// dmax)² · k · dt − v · i) / D.
TEST(RangedForce, ParametersMatchHandComputedValues) {
    // The fields are d0, dmax, width, middle and power. With d0 equal to dmax the curve is flat,
    // so two cases with errors 0.01 and 5 share the same scale.
    const Impedance constant{0.9f, 0.9f, 0.01f, 0.5f, 2.0f};
    const Impedance linear{0.5f, 0.9f, 0.02f, 0.5f, 1.0f};
    // The power differs from 1 as a float but lies within 1e-6 of it, so its case expects the
    // linear curve's scale.
    const Impedance nearly_linear{0.5f, 0.9f, 0.02f, 0.5f, 1.0f + 5e-7f};
    const Impedance quadratic{0.5f, 0.9f, 0.02f, 0.5f, 2.0f};
    const std::vector<Case> cases = {
        {"hard", hard(0.5f, 0.2f), false, -0.01f, 3.0f, 0.01f, {0.5f, 1.0f, 0.0f, -0.2f}},
        // add = 1 / (5 · 0.01), bias = 0.02 · 100 / 5
        {"force spring", force_spring(100.0f, 5.0f), true, 0.02f, 1.0f, 0.01f, {0.0f, 1.0f, 20.0f, 0.4f}},
        // scale = 1 + 1 / (4 · 0.01), bias = −0.01 · 100 / 4
        {"acceleration spring", acc_spring(100.0f, 4.0f), false, -0.01f, 0.0f, 0.01f, {0.0f, 26.0f, 0.0f, -0.25f}},
        // clamp: max(1, 0.5 · 0.01 · 1e6 − 2 / 0.01) = 4800
        {"clamped damping",
         acc_spring(1e6f, 1.0f),
         true,
         0.001f,
         0.0f,
         0.01f,
         {0.0f, 1.0f + 1.0f / 48.0f, 0.0f, 0.001f * 1e6f / 4800.0f}},
        {"clamp below the damping",
         acc_spring(100.0f, 10.0f),
         true,
         0.01f,
         0.0f,
         0.01f,
         {0.0f, 1.0f + 1.0f / 0.1f, 0.0f, 0.1f}},
        {"clamp off", acc_spring(1e6f, 1.0f), false, 0.001f, 0.0f, 0.01f, {0.0f, 101.0f, 0.0f, 1000.0f}},
        // i = 0.9, i / dmax = 1, D = 0.9 + 2 · 0.01
        {"constant impedance",
         impedance(100.0f, 2.0f, constant),
         false,
         0.01f,
         0.5f,
         0.01f,
         {0.0f, 1.0f + 0.1f / 0.92f, 0.0f, (0.01f * 100.0f * 0.01f - 0.5f * 0.9f) / 0.92f}},
        {"constant impedance, other error",
         impedance(100.0f, 2.0f, constant),
         false,
         5.0f,
         0.5f,
         0.01f,
         {0.0f, 1.0f + 0.1f / 0.92f, 0.0f, (5.0f * 100.0f * 0.01f - 0.5f * 0.9f) / 0.92f}},
        {"zero impedance is an acceleration spring",
         impedance(100.0f, 4.0f, Impedance{0.0f, 0.0f, 0.1f, 0.5f, 2.0f}),
         false,
         -0.01f,
         7.0f,
         0.01f,
         {0.0f, 26.0f, 0.0f, -0.25f}},
        // r = 0.25, i = 0.5 + 0.4 · 0.25 = 0.6, D = 0.6
        {"linear curve",
         impedance(100.0f, 0.0f, linear),
         false,
         0.005f,
         0.0f,
         0.01f,
         {0.0f, 1.0f + 0.4f / 0.6f, 0.0f, 0.005f * (0.6f / 0.9f) * (0.6f / 0.9f) * 100.0f * 0.01f / 0.6f}},
        {"power within 1e-6 of 1",
         impedance(100.0f, 0.0f, nearly_linear),
         false,
         -0.005f,
         0.0f,
         0.01f,
         {0.0f, 1.0f + 0.4f / 0.6f, 0.0f, -0.005f * (0.6f / 0.9f) * (0.6f / 0.9f) * 100.0f * 0.01f / 0.6f}},
        // r = 0.2 < middle: y = 0.2² / 0.5 = 0.08, i = 0.532
        {"quadratic below middle",
         impedance(0.0f, 0.0f, quadratic),
         false,
         0.004f,
         1.0f,
         0.01f,
         {0.0f, 1.0f + 0.468f / 0.532f, 0.0f, -1.0f}},
        // r = 0.8 ≥ middle: y = 1 − 0.2² / 0.5 = 0.92, i = 0.868; D = i (1 + 10 · 0.01 / 0.9)
        {"quadratic above middle",
         impedance(0.0f, 10.0f, quadratic),
         false,
         -0.016f,
         1.0f,
         0.01f,
         {0.0f, 1.0f + 0.132f / (0.868f * (1.0f + 0.1f / 0.9f)), 0.0f, -1.0f / (1.0f + 0.1f / 0.9f)}},
        {"beyond the width",
         impedance(0.0f, 0.0f, quadratic),
         false,
         0.05f,
         1.0f,
         0.01f,
         {0.0f, 1.0f + 0.1f / 0.9f, 0.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        // A finite lower and an infinite upper bound show that both limits pass through untouched.
        const UnilateralForceParams p = ranged_force(c.model, {-2.0f, kInf}, c.clamp, c.error, c.velocity, c.dt);
        // The tolerance is relative above 1 and absolute below it: a scale of 101 may be off by
        // about 1e-3, a scale of 1 by 1e-5.
        const float tol = 1e-5f * std::max(1.0f, std::fabs(c.expected.scale));
        EXPECT_FALSE(p.tangent_friction.has_value()) << c.name;
        EXPECT_EQ(p.bounciness, c.expected.bounciness) << c.name;
        EXPECT_NEAR(p.inv_eff_mass_scale, c.expected.scale, tol) << c.name;
        EXPECT_NEAR(p.inv_eff_mass_add, c.expected.add, 1e-4f) << c.name;
        EXPECT_NEAR(p.velocity_bias, c.expected.bias, 1e-5f * std::max(1.0f, std::fabs(c.expected.bias))) << c.name;
        EXPECT_EQ(p.lambda_lower_bound, -2.0f) << c.name;
        EXPECT_EQ(p.lambda_upper_bound, kInf) << c.name;
    }
}

// With r = |error| / width, the quadratic curve is r² / middle below middle and 1 − (1 − r)² / (1
// − middle) above it, then mapped from [0, 1] onto [d0, dmax].
TEST(ImpedanceCurve, RisesFromD0ToDmaxOverTheWidth) {
    const Impedance quadratic{0.5f, 0.9f, 0.02f, 0.5f, 2.0f};
    EXPECT_EQ(impedance_value(quadratic, 0.0f), 0.5f);
    EXPECT_EQ(impedance_value(quadratic, 0.02f), 0.9f);
    // The sign of the error is ignored, and r = 25 is far past the width, so the curve stays at
    // dmax.
    EXPECT_EQ(impedance_value(quadratic, -0.5f), 0.9f);
    EXPECT_NEAR(impedance_value(quadratic, 0.01f), 0.7f, 1e-6f);  // the two segments meet at middle
    float previous = 0.5f;
    // Twenty steps of 0.001 cover the whole width of 0.02 and cross middle at k = 10, so a drop
    // where the segments join would show.
    for (int k = 1; k <= 20; ++k) {
        const float i = impedance_value(quadratic, 0.001f * k);
        EXPECT_GE(i, previous);
        previous = i;
    }
}

TEST(RangedForce, AnImpedancePowerBelowOneStops) {
    // The error 0.01 gives r = 0.5, on the ramp, where the power is needed. The second call's 0.03
    // gives r = 1.5, past the ramp, so the same model goes through.
    const M model = impedance(1.0f, 1.0f, Impedance{0.5f, 0.9f, 0.02f, 0.5f, 0.5f});
    EXPECT_EQ(test_support::panic_message([&] {
                  ranged_force(model, {0, kInf}, false, 0.01f, 0, 0.01f);
              }),
              "assertion failed: self.power >= 1.0");
    // Outside the curve's ramp the power is not used.
    EXPECT_EQ(test_support::panic_message([&] {
                  ranged_force(model, {0, kInf}, false, 0.03f, 0, 0.01f);
              }),
              "<no panic>");
}

TEST(RangedForce, OnlyAZeroDivisorStops) {
    // Returns the panic text of one call, or "<no panic>" when it completes. Velocity and time
    // step are fixed, so the cases differ only in model, error and clamp.
    const auto message = [](const M& model, float error = 0.01f, bool clamp = false) {
        return test_support::panic_message([&] { ranged_force(model, {0, kInf}, clamp, error, 0.1f, 0.01f); });
    };
    // Its dmax is positive, so it passes the dmax check and can reach a zero impedance only where
    // the curve itself starts at d0.
    const Impedance from_zero{0.0f, 0.9f, 0.02f, 0.5f, 2.0f};
    const Impedance quadratic{0.5f, 0.9f, 0.02f, 0.5f, 2.0f};
    // Damping divides both the added or scaled inverse mass, through 1 / (d · dt), and the bias,
    // through error · k / d.
    EXPECT_EQ(message(force_spring(100.0f, 0.0f)), "constraint spring damping must be non-zero, got 0.0");
    EXPECT_EQ(message(acc_spring(100.0f, 0.0f)), "constraint spring damping must be non-zero, got 0.0");
    EXPECT_EQ(message(acc_spring(100.0f, std::nanf(""))), "constraint spring damping must be non-zero, got NaN");
    // The clamp can lift a zero damping to a positive one.
    EXPECT_EQ(message(acc_spring(1e6f, 0.0f), 0.01f, true), "<no panic>");
    // With d0 and dmax both zero the model is treated as an acceleration spring, so a zero damping
    // stops with the spring's message and not with the one about dmax.
    EXPECT_EQ(message(impedance(100.0f, 0.0f, Impedance{0.0f, 0.0f, 0.1f, 0.5f, 2.0f})),
              "constraint spring damping must be non-zero, got 0.0");
    // Here only dmax is zero, so the impedance path is taken and i / dmax has no value.
    EXPECT_EQ(message(impedance(100.0f, 1.0f, Impedance{0.5f, 0.0f, 0.1f, 0.5f, 2.0f})),
              "impedance dmax must be non-zero, got 0.0");
    // At zero error the curve gives d0 = 0.
    EXPECT_EQ(message(impedance(100.0f, 3.0f, from_zero), 0.0f), "impedance must be positive, got 0.0");
    // A constant impedance i = dmax = 0.5: D = i + d h vanishes for d = −2, h = 0.25.
    EXPECT_EQ(test_support::panic_message([] {
                  // The flat curve makes i / dmax = 1, so D = 0.5 − 2 · 0.25 = 0 exactly in
                  // floats. A larger step of 0.25 is used to get that exact zero.
                  ranged_force(impedance(100.0f, -2.0f, Impedance{0.5f, 0.5f, 0.1f, 0.5f, 2.0f}), {0, kInf}, false,
                               0.01f, 0.1f, 0.25f);
              }),
              "impedance spring damping -2.0 cancels the impedance 0.5");
    // Negative dampings and dmax have finite results.
    for (const M& model : {force_spring(100.0f, -1.0f), acc_spring(100.0f, -1.0f), impedance(100.0f, -50.0f, quadratic),
                           impedance(100.0f, 1.0f, Impedance{2.0f, -1.0f, 0.02f, 0.5f, 2.0f})}) {
        // The last model has a falling curve: at r = 0.5 it gives i = 2 − 3 · 0.5 = 0.5, positive
        // although dmax is −1, so D = 0.5 − 0.5 · 0.01 = 0.495.
        EXPECT_EQ(message(model), "<no panic>");
    }
}

// A negative damping is neither clamped nor replaced: d = −4 gives 1 / (−4 · 0.01) = −25 as the
// added term and a bias of 0.01 · 100 / −4 = −0.25.
TEST(RangedForce, NegativeDampingGivesTheFormulasResult) {
    const float h = 0.01f, k = 100.0f, x = 0.01f, v = 2.0f;
    const UnilateralForceParams force = ranged_force(force_spring(k, -4.0f), {0, kInf}, false, x, v, h);
    EXPECT_FLOAT_EQ(force.inv_eff_mass_add, 1.0f / (-4.0f * h));
    EXPECT_FLOAT_EQ(force.velocity_bias, x * k / -4.0f);

    // The same quotient goes into the scale here, giving 1 − 25 = −24, while the bias equals that
    // of the force spring.
    const UnilateralForceParams acc = ranged_force(acc_spring(k, -4.0f), {0, kInf}, false, x, v, h);
    EXPECT_FLOAT_EQ(acc.inv_eff_mass_scale, 1.0f + 1.0f / (-4.0f * h));
    EXPECT_FLOAT_EQ(acc.velocity_bias, x * k / -4.0f);

    // Half the width on the quadratic curve: i = 0.7.
    const Impedance quadratic{0.5f, 0.9f, 0.02f, 0.5f, 2.0f};
    const UnilateralForceParams soft = ranged_force(impedance(k, -50.0f, quadratic), {0, kInf}, false, x, v, h);
    const float i = impedance_value(quadratic, x);
    const float ratio = i / 0.9f;
    // About 0.7 − 50 · 0.778 · 0.01 = 0.311, so the negative damping shrinks the divisor without
    // changing its sign.
    const float d = i + -50.0f * ratio * h;
    EXPECT_FLOAT_EQ(soft.inv_eff_mass_scale, 1.0f + (1.0f - i) / d);
    EXPECT_FLOAT_EQ(soft.velocity_bias, (x * ratio * ratio * k * h - v * i) / d);
}

}  // namespace

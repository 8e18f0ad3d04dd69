/*
 * Checks tendons whose length is a weighted sum of joint positions, from scene description to
 * stepped motion. The helpers build a world of one-link bodies plus a tendon list, and each
 * compile gets a plug-in table holding the tendon builder. Three tests step that world and compare
 * the tendon length or joint motion with closed-form results. The builder tests never step: one
 * reads the compiled spring and damper, the other expects compilation to throw an exact message.
 */
#include "test_support/world_scene.hpp"

#include "rararerud_tendon/builder.hpp"
#include "rararerud_tendon/low/data.hpp"
#include "rararerud_tendon/low/model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace rararerud_hl::testing;
using rararerud_tendon::low::model::TendonModel;
namespace tendon = tarquen_scene_descriptor::tendon;

rararerud_hl::tsd2model::PluginRegistry tendon_plugins() {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(rararerud_tendon::builder::TendonModelBuilder{});
    return plugins;
}

tendon::JointTendon tendon_over(std::vector<tendon::JointTendonNode> nodes, std::optional<std::string> name = std::nullopt) {
    tendon::JointTendon out;
    out.name = std::move(name);
    out.joints = std::move(nodes);
    return out;
}

/// `links` as separate bodies with `tendons`, 1 ms steps, gravity along −z.
tsd::World with_tendons(std::vector<tsd::multibody::Link> links, std::vector<tendon::JointTendon> tendons) {
    std::vector<tsd::multibody::Body> bodies;
    // One body per link leaves the tendons as the coupling between the joints, which the
    // closed-form results rely on.
    for (auto& l : links) bodies.push_back(body(std::move(l)));
    tsd::World world = world_of(std::move(bodies));
    // The tests turn step counts into seconds with this value, so changing it also means changing
    // their `0.001f` factors and step counts.
    world.simulate_option.timestep = 0.001f;
    world.simulate_option.gravity = std::array<float, 3>{0.0f, 0.0f, -9.81f};
    world.tendon_set.joint_tendons = std::move(tendons);
    return world;
}

// The hinge axis is parallel to gravity, so gravity has no torque about it and the motion comes
// from the tendon alone.
tsd::multibody::Link spinner(const std::string& name, float moment) {
    return hinged(name, Eigen::Vector3f::UnitZ(), 1.0f, Eigen::Vector3f::Zero(), moment);
}

// Reads tendon 0, which is enough because each stepped world holds a single tendon.
float length_of(CompiledWorld& w) {
    return w.world.state.components.get<rararerud_tendon::low::data::TendonKinematics>().length.at(0);
}

// L = a·q1 + b·q2 with a spring k: L'' = −k·(a²/I1 + b²/I2)·L.
TEST(TendonSpring, CouplesTwoHingesAtTheirJointFrequency) {
    const float a = 1.0f, b = -2.0f, i1 = 0.5f, i2 = 0.2f, k = 2.0f;
    auto coupling = tendon_over({{"q1", a}, {"q2", b}});
    coupling.spring = tarquen_scene_descriptor::force::StiffnessDamping{k, 0.0f};
    coupling.spring_length.value = tendon::SpringLengthType::Fixed{0.0f};
    CompiledWorld w(compile_world(with_tendons({spinner("q1", i1), spinner("q2", i2)}, {coupling}), tendon_plugins()));
    // Displaces one joint from rest, so the length starts at 1 · 0.1 = 0.1 and swings about the
    // spring's fixed length of 0.
    w.dofs().pos[0] = 0.1f;
    std::vector<float> crossings;
    float previous = 0.0f;
    for (int i = 0; i < 3000; ++i) {
        w.step();
        const float l = length_of(w);
        // The first pass has no earlier sample, as `previous` is still its initial 0. Times are
        // one step early, since `i` counts from 0 after a step, but that offset cancels in the
        // difference below.
        if (i > 0 && (previous < 0.0f) != (l < 0.0f)) crossings.push_back(i * 0.001f);
        previous = l;
    }
    // Must be an ASSERT, because `crossings[3]` is read next. About six crossings are expected:
    // the period is near 0.95 s and the run lasts 3 s.
    ASSERT_GE(crossings.size(), 4u);
    // Crossings 1 and 3 go the same way, so they lie one full period apart.
    const float omega = 2.0f * std::numbers::pi_v<float> / (crossings[3] - crossings[1]);
    // With these numbers, sqrt(2 · (1/0.5 + 4/0.2)) = sqrt(44), about 6.63 rad/s.
    const float expected = std::sqrt(k * (a * a / i1 + b * b / i2));
    EXPECT_NEAR(omega, expected, 0.02f * expected);
}

// A pendulum falling towards positive q under gravity stops at the limit.
TEST(TendonLimit, HoldsAPendulumAtItsUpperBound) {
    auto limited = tendon_over({{"swing", 2.0f}});
    // The bounds apply to the tendon length, not the angle: with weight 2, the upper bound 0.6 is
    // reached at q = 0.3 rad.
    limited.limit = tarquen_scene_descriptor::physics::Range{-1.0f, 0.6f};
    CompiledWorld w(compile_world(
        with_tendons({hinged("swing", Eigen::Vector3f::UnitY(), 1.0f, Eigen::Vector3f(0.5f, 0, 0), 0.01f)}, {limited}),
        tendon_plugins()));
    float highest = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        w.step();
        // Keeps the peak over the whole run, since the final length alone would hide an overshoot
        // at impact.
        highest = std::max(highest, length_of(w));
    }
    EXPECT_GT(length_of(w), 0.55f);
    EXPECT_LT(highest, 0.6f + 0.1f);  // the soft limit gives way on impact, then holds
    EXPECT_NEAR(length_of(w), 0.6f, 0.01f);
}

// Friction loss f on a free spinner of moment I started at ω0 stops it after
// I·ω0/f and keeps it still.
TEST(TendonFrictionLoss, StopsSlowMotion) {
    auto lossy = tendon_over({{"spin", 1.0f}});
    lossy.frictionloss = 0.5f;
    lossy.friction_damping = {0.0f, 0.0f};
    CompiledWorld w(compile_world(with_tendons({spinner("spin", 1.0f)}, {lossy}), tendon_plugins()));
    w.dofs().vel[0] = 0.2f;
    w.step(300);
    // After 0.3 s the spinner still turns: 0.2 − 0.15 = 0.05 rad/s.
    EXPECT_NEAR(w.dofs().vel[0], 0.2f - 0.5f * 0.3f, 2e-3f);
    w.step(200);
    // Motion ends at 0.2 / 0.5 = 0.4 s, so at 0.5 s this also shows that friction does not drive
    // the joint backwards.
    EXPECT_NEAR(w.dofs().vel[0], 0.0f, 1e-5f);
    // The stopping distance ω0²/(2f) is 0.04 rad.
    EXPECT_NEAR(w.dofs().pos[0], 0.2f * 0.2f / (2.0f * 0.5f), 2e-3f);
}

// The automatic rest length is the length at the joints' reference
// positions.
TEST(TendonModelBuilder, AutomaticRestLengthIsTheReferenceLength) {
    auto first = spinner("q1", 0.1f);
    first.joints[0].ref_ = 0.4f;
    auto sprung = tendon_over({{"q1", 2.0f}, {"q2", 1.0f}});
    sprung.spring = tarquen_scene_descriptor::force::StiffnessDamping{5.0f, 0.5f};
    const auto model = compile_world(with_tendons({first, spinner("q2", 0.1f)}, {sprung}), tendon_plugins());
    const auto& low = model.components().get<TendonModel>();
    ASSERT_EQ(low.tendon_springs.size(), 1u);
    // 2 · 0.4 from `q1`, with `q2` adding nothing; `spring_length` is left unset to get the
    // automatic length.
    EXPECT_FLOAT_EQ(low.tendon_springs[0].target_length, 0.8f);
    ASSERT_EQ(low.tendon_dampers.size(), 1u);
    EXPECT_EQ(low.tendon_dampers[0].damping, 0.5f);
}

TEST(TendonModelBuilder, RefusesTendonsThatWouldFailEveryStep) {
    auto ball = with_joint(link("ball_link"), "ball", JointType::Ball);
    ball.inertial.mass = 1.0f;
    ball.inertial.diag_inertia = Eigen::Vector3f::Constant(0.1f);
    auto lossy = tendon_over({}, "loose");
    lossy.frictionloss = 1.0f;
    // The weight 1e-5 is below the 1e-4 threshold named in the message. The tendon has no name, so
    // the message identifies it by index.
    auto limited = tendon_over({{"q1", 1e-5f}});
    limited.limit = tarquen_scene_descriptor::physics::Range{0.0f, 1.0f};
    limited.limit_force.impedance.d0 = 0.9f;
    auto inverted = tendon_over({{"q1", 1.0f}}, "inverted");
    inverted.spring = tarquen_scene_descriptor::force::StiffnessDamping{1.0f, 0.0f};
    inverted.spring_length.value = tendon::SpringLengthType::Range{{0.5f, 0.1f}};
    auto nan_length = tendon_over({{"q1", 1.0f}});
    nan_length.spring = tarquen_scene_descriptor::force::StiffnessDamping{1.0f, 0.0f};
    // NaN compares false with everything, so it fails a lower ≤ upper check even as both ends of
    // one range.
    nan_length.spring_length.value = tendon::SpringLengthType::Fixed{NAN};
    const std::vector<std::pair<tendon::JointTendon, std::string>> cases{
        {tendon_over({{"nope", 1.0f}}), "Joint name 'nope' not found in the model"},
        {tendon_over({{"ball", 1.0f}}), "only 1-dof joint is supported in joint tendon"},
        {lossy, "Tendon \"loose\": friction loss needs a joint with a weight above 1e-4"},
        {limited, "Tendon 0: a length limit needs a joint with a weight above 1e-4"},
        {inverted, "Tendon \"inverted\": spring length range [0.5, 0.1] has its lower bound above its upper bound"},
        {nan_length, "Range lower bound must be less than or equal to upper bound: [NaN, NaN]"},
    };
    for (const auto& [record, message] : cases) {
        try {
            // Each record is compiled alone with the same valid links, so one refusal cannot mask
            // another.
            compile_world(with_tendons({spinner("q1", 0.1f), ball}, {record}), tendon_plugins());
            // Reached only when compilation succeeds; it records the failure without throwing, so
            // the remaining cases still run.
            ADD_FAILURE() << "compiled: " << message;
        } catch (const std::exception& failure) {
            EXPECT_EQ(std::string(failure.what()), message);
        }
    }
}

}  // namespace

/*
 * Tests how scene actuators become a compiled model and then running state: which inputs are
 * refused and with what text, which parameters and index lists result, which activation stages are
 * added, and how activations evolve. Small helpers describe actuators on two hinges and compiled
 * turns them into a model whose components are inspected. Cases that need live state wrap that
 * model in a CompiledWorld and write controls or step it.
 */
#include "fixture.hpp"

#include <rararerud_actuator/apparent.hpp>
#include <rararerud_actuator/builtin/targets/joint.hpp>
#include <rararerud_actuator/ext.hpp>
#include <rararerud_actuator/low/activation.hpp>
#include <rararerud_hl/pipeline.hpp>
#include <vorrik_log/testing/log_capture.hpp>
#include <vorrik_utils/error.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <functional>

namespace {

using namespace rararerud_actuator::testing;
using rararerud_actuator::apparent::ApparentActuatorSet;
using rararerud_actuator::low::model::LowActuatorModel;
using rararerud_actuator::low::model::LowActuatorMutableParamsSet;
using rararerud_actuator::low::model::joint_target_kind;

// Joint b hangs below a, and both turn about z, the direction of gravity in this scene, so gravity
// puts no torque on them.
tsd::multibody::Link two_hinges() {
    auto first = hinged("a", Eigen::Vector3f::UnitZ(), 1.0f, Eigen::Vector3f::Zero(), 0.1f);
    first.children = {hinged("b", Eigen::Vector3f::UnitZ(), 1.0f, Eigen::Vector3f::Zero(), 0.1f)};
    return first;
}

// Stops at the model. No instance state is created, so the checks in ActuatorData::make do not run
// yet.
rararerud_core::model::Model compiled(std::vector<act::Actuator> actuators) {
    return compile_world(actuated({two_hinges()}, std::move(actuators)), actuator_plugins());
}

// With an affine bias the second and third values are negated into stiffness and damping, so {0,
// -10, -1} means 10 and 1.
act::Actuator general(std::vector<float> biasprm, act::BiasType bias = act::BiasType::Affine) {
    act::GeneralParam g;
    g.bias = bias;
    g.biasprm = std::move(biasprm);
    return on_joint("a", act::ActuatorType::General{g});
}

// A force range matters beyond clamping: together with enough damping it moves a joint actuator to
// the implicit list.
act::Actuator limited(act::Actuator a, float lower, float upper) {
    a.forcerange = tsd::physics::Range{lower, upper};
    return a;
}

act::Actuator floating_base(const std::string& name) {
    act::Actuator out = on_joint("a", act::ActuatorType::Motor{});
    out.target.value = act::ActuatorTarget::FloatingBase{name};
    return out;
}

act::Actuator adhesion_on(const std::string& link) {
    act::Actuator out;
    out.target.value = act::ActuatorTarget::Link{link};
    out.actuator_type.value = act::ActuatorType::Adhesion{1.0f};
    return out;
}

/// Accepts every actuator and builds nothing: a kind that overlaps the built-in ones.
class GreedySpec final : public rararerud_actuator::builder::ActuatorTargetSpec {
public:
    // A key of its own avoids a duplicate kind, so the clash appears only when actuators are
    // matched.
    rararerud_actuator::builder::TargetKind target_kind() const override { return vorrik_utils::type_key<GreedySpec>(); }
    rararerud_actuator::builder::LowActuatorBatch build_low_actuators(const rararerud_actuator::builder::MatchedActuators&,
                                                                      const rararerud_core::model::Model&) const override {
        return {};
    }
    bool matches(const act::Actuator&) const override { return true; }
};

// Adds spec to the ones the builder already has and returns the error text, or "compiled".
// Registration happens outside the try, so only errors thrown while compiling are turned into
// text.
std::string failure_with_extra_spec(std::unique_ptr<rararerud_actuator::builder::ActuatorTargetSpec> spec) {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(rararerud_tendon::builder::TendonModelBuilder{});
    rararerud_actuator::builder::ActuatorModelBuilder builder;
    builder.register_spec(std::move(spec));
    plugins.add(std::move(builder));
    try {
        compile_world(actuated({two_hinges()}, {on_joint("a", act::ActuatorType::Motor{})}), std::move(plugins));
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return "compiled";
}

TEST(ActuatorModelBuilder, RefusesTargetKindsThatClash) {
    EXPECT_EQ(failure_with_extra_spec(std::make_unique<rararerud_actuator::builtin::targets::joint::JointActuatorSpec>()),
              fmt::format("Extension for target type {} already exists", joint_target_kind().name));
    // The built-in joint spec and GreedySpec both accept the motor, and the builder refuses
    // instead of picking one.
    EXPECT_EQ(failure_with_extra_spec(std::make_unique<GreedySpec>()),
              "Multiple actuator target specs matched actuator Joint(\"a\") Motor");
}

TEST(ActuatorModelBuilder, RefusesWhatCannotBeBuiltWithItsMessage) {
    // Force-limited with damping 1, so it belongs to the implicit list, where an all-zero gear is
    // refused.
    auto zero_gear = limited(on_joint("a", position(10.0f, 1.0f), "servo"), -1.0f, 1.0f);
    zero_gear.gear = {0, 0, 0, 0, 0, 0};
    const std::vector<std::pair<std::vector<act::Actuator>, std::string>> cases{
        {{on_joint("a", act::ActuatorType::Motor{}, "m"), on_joint("b", act::ActuatorType::Motor{}, "m")},
         "Duplicate actuator name m "},
        {{limited(on_joint("a", position(10.0f, -1.0f)), -1.0f, 1.0f)}, "Negative damping is not supported"},
        {{on_joint("a", act::ActuatorType::Velocity{-1.0f})}, "velocity actuator damping must be non-negative and finite"},
        {{on_joint("a", act::ActuatorType::Velocity{INFINITY})},
         "velocity actuator damping must be non-negative and finite"},
        {{general({0.0f, 0.0f, 0.5f})}, "general actuator damping must be non-negative and finite"},
        {{on_joint("missing", act::ActuatorType::Motor{})}, "Joint name: 'missing' not found in the model"},
        {{zero_gear},
         "Actuator Some(\"servo\") on joint 'a': a force-limited damped actuator needs a gear component above 1e-4"},
        {{floating_base("nowhere")}, "invalid floatingbase name"},
        {{adhesion_on("nowhere")}, "invalid link name"},
    };
    // ADD_FAILURE does not end the test, so one case that compiles by mistake does not hide the
    // rest. Messages are compared in full, including the trailing space after the duplicate name.
    for (const auto& [actuators, message] : cases) {
        try {
            compiled(actuators);
            ADD_FAILURE() << "compiled: " << message;
        } catch (const std::exception& failure) {
            EXPECT_EQ(std::string(failure.what()), message);
        }
    }
}

TEST(ActuatorModelBuilder, ParametersFollowTheKindRules) {
    // The order fixes the indices below: 0 affine bias, 1 filtered servo, 2 servo with a NaN time
    // constant, 3 velocity with negative zero, 4 general without bias.
    const auto model = compiled({general({0.0f, -10.0f, -1.0f}), on_joint("a", position(10.0f, 2.0f, 0.02f)),
                                 on_joint("b", position(10.0f, 2.0f, NAN)), on_joint("b", act::ActuatorType::Velocity{-0.0f}),
                                 general({4.0f, -10.0f, -1.0f}, act::BiasType::None_)});
    const auto& p = model.components().get<LowActuatorMutableParamsSet>().params;
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].stiffness, 10.0f);
    EXPECT_EQ(p[0].damping, 1.0f);
    EXPECT_EQ(p[1].dyntype, act::DynType::FilterExact);
    EXPECT_EQ(p[1].dynprm[0], 0.02f);
    EXPECT_EQ(p[1].gain, 10.0f);
    EXPECT_EQ(p[1].stiffness, 10.0f);
    // NaN > 0 is false, so the servo gets no filter rather than a NaN one.
    EXPECT_EQ(p[2].dyntype, act::DynType::None_);
    // Negative zero is not less than zero, so it passes the damping check, and it compares equal
    // to 0.
    EXPECT_EQ(p[3].damping, 0.0f);
    // Without an affine bias the 4 and the -10 are ignored, though three values must still be
    // present.
    EXPECT_EQ(p[4].bias0, 0.0f);
    EXPECT_EQ(p[4].stiffness, 0.0f);
}

// The implicit-list rule at its 1e-6 edge, and with ratio damping.
TEST(ActuatorModelBuilder, ForceLimitedDampedActuatorsGoToTheImplicitList) {
    // A damping of exactly 1e-6 stays explicit and 1.1e-6 goes implicit. Ratio damping goes
    // implicit even at 0. The last servo has no force range, so its negative damping neither moves
    // it nor gets it refused.
    const auto model = compiled({limited(on_joint("a", position(1.0f, 1e-6f)), -1, 1),
                                 limited(on_joint("a", position(1.0f, 1.1e-6f)), -1, 1),
                                 limited(on_joint("b", position(1.0f, 0.0f, 0.0f, act::DampingType::Dampratio)), -1, 1),
                                 on_joint("b", position(1.0f, -1.0f))});
    const auto* group = model.components().get<LowActuatorModel>().group(joint_target_kind());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->explicit_indices, (std::vector<std::uint64_t>{0, 3}));
    EXPECT_EQ(group->implicit_indices, (std::vector<std::uint64_t>{1, 2}));
}

TEST(ActuatorModelBuilder, UnsupportedActuatorsAreLeftOutWithAWarning) {
    vorrik_log::testing::LogCapture capture("rararerud_actuator::builder");
    act::Actuator link_motor;
    link_motor.target.value = act::ActuatorTarget::Link{"a_link"};
    const auto model = compiled({link_motor, on_joint("a", act::ActuatorType::Adhesion{2.5f}),
                                 on_joint("b", act::ActuatorType::Motor{}, "kept")});
    const auto& apparent = model.components().get<ApparentActuatorSet>();
    ASSERT_EQ(apparent.actuators.size(), 1u);
    // The kept actuator was third in the scene but gets index 0: ignored actuators leave no gap in
    // the numbering.
    EXPECT_EQ(apparent.name_to_index.at("kept"), 0u);
    if (capture.installed()) {
        EXPECT_EQ(capture.messages(),
                  (std::vector<std::string>{"Link(\"a_link\") Motor actuator is not supported now, will be ignored",
                                            "Joint(\"a\") Adhesion(2.5) actuator is not supported now, will be ignored"}));
    }
}

TEST(ActuatorModelBuilder, ActivationStagesArePlacedOnlyWhenNeeded) {
    using rararerud_actuator::low::activation::UpdateActivation;
    using rararerud_actuator::low::activation::UpdateActivationEarly;
    const auto has = [](const rararerud_core::model::Model& model, bool early) {
        const auto& step = model.components().get<rararerud_hl::pipeline::Pipelines>().step;
        return early ? step.stage_node<UpdateActivationEarly>().has_value() : step.stage_node<UpdateActivation>().has_value();
    };
    auto early = general({0, 0, 0});
    std::get<act::ActuatorType::General>(early.actuator_type.value).value.dyntype = act::DynType::Integrator;
    std::get<act::ActuatorType::General>(early.actuator_type.value).value.actearly = true;
    const auto none = compiled({on_joint("a", act::ActuatorType::Motor{})});
    EXPECT_FALSE(has(none, true));
    EXPECT_FALSE(has(none, false));
    const auto only_early = compiled({early});
    EXPECT_TRUE(has(only_early, true));
    EXPECT_FALSE(has(only_early, false));
    // The time constant of 0.05 s makes this a FilterExact servo that is not marked early, so it
    // needs the late stage only.
    const auto only_late = compiled({on_joint("a", position(1.0f, 0.0f, 0.05f))});
    EXPECT_FALSE(has(only_late, true));
    EXPECT_TRUE(has(only_late, false));
}

TEST(ActuatorData, AFilterWithoutAPositiveTimeConstantStopsWorldCreation) {
    auto filter = general({0, 0, 0});
    auto& g = std::get<act::ActuatorType::General>(filter.actuator_type.value).value;
    g.dyntype = act::DynType::Filter;
    g.dynprm[0] = 0.0f;
    // Compiling succeeds: the time constant is checked in ActuatorData::make, which runs when the
    // world creates its state.
    auto model = compiled({filter});
    try {
        CompiledWorld w(std::move(model));
        ADD_FAILURE() << "world created";
    } catch (const vorrik_utils::Panic& failure) {
        EXPECT_EQ(std::string(failure.what()), "dynprm (time constant) must be positive for Filter, got 0.0");
    }
}

TEST(ActuatorData, ControlsAreWrittenWithinTheirLength) {
    CompiledWorld w(compiled({on_joint("a", act::ActuatorType::Motor{}), on_joint("b", act::ActuatorType::Motor{})}));
    // One value at offset 1 changes only the second control.
    rararerud_actuator::ext::set_actuator_ctrls(w.world.state, std::vector<float>{5.0f}, 1);
    // An empty write at offset 2, the very end, is accepted.
    rararerud_actuator::ext::set_actuator_ctrls(w.world.state, {}, 2);
    EXPECT_EQ(actuator_data(w).ctrls, (std::vector<float>{0.0f, 5.0f}));
    // Two values from offset 1 would end at 3, past the two controls. The comparison after it
    // shows that nothing was written before the panic.
    EXPECT_THROW(rararerud_actuator::ext::set_actuator_ctrls(w.world.state, std::vector<float>{1.0f, 2.0f}, 1),
                 vorrik_utils::Panic);
    EXPECT_EQ(actuator_data(w).ctrls, (std::vector<float>{0.0f, 5.0f}));
}

// Each dynamics against its closed form over 50 steps of a constant control.
TEST(ActivationState, FollowsTheClosedFormOfItsDynamics) {
    using rararerud_actuator::low::activation::ActivationState;
    const float dt = 0.01f, tau = 0.05f, c = 1.0f;
    const int n = 50;
    // With these numbers the integrator reaches 50 * 0.01 = 0.5, Filter 1 - 0.8^50 and FilterExact
    // 1 - e^-10. Filter takes Euler steps, so its closed form is a power of 1 - dt / tau and not
    // an exponential.
    const std::vector<std::pair<act::DynType, float>> cases{
        {act::DynType::Integrator, n * dt * c},
        {act::DynType::Filter, c * (1.0f - std::pow(1.0f - dt / tau, n))},
        {act::DynType::FilterExact, c * (1.0f - std::exp(-n * dt / tau))},
        {act::DynType::None_, 0.0f},
    };
    for (const auto& [type, expected] : cases) {
        ActivationState state{type, 0.0f};
        for (int i = 0; i < n; ++i) state.update_activation({std::nullopt, dt, c, {tau}});
        EXPECT_NEAR(state.activation, expected, 1e-5f) << static_cast<int>(type);
    }
    // 100 steps would integrate to 1.0; the range holds the activation at 0.5.
    ActivationState clamped{act::DynType::Integrator, 0.0f};
    for (int i = 0; i < n * 2; ++i) clamped.update_activation({tsd::physics::Range{0.0f, 0.5f}, dt, c, {tau}});
    EXPECT_EQ(clamped.activation, 0.5f);
    EXPECT_THROW(clamped.update_activation({tsd::physics::Range{1.0f, 0.0f}, dt, c, {tau}}), vorrik_utils::Panic);
}

// A position servo with a 20 ms filter in a compiled world: its activation
// is the exact first-order response of the control.
TEST(ActivationState, AFilteredServoFollowsTheExactResponseWhileStepping) {
    CompiledWorld w(compiled({on_joint("a", position(1.0f, 0.0f, 0.02f))}));
    actuator_data(w).set_ctrl(0, 0.8f);
    w.step(30);
    // 30 steps of 1 ms over a 20 ms time constant: 0.8 * (1 - e^-1.5) is about 0.62.
    EXPECT_NEAR(actuator_data(w).activations.at(0).activation, 0.8f * (1.0f - std::exp(-30 * 0.001f / 0.02f)), 1e-5f);
}

TEST(RotationVector, TakesTheShorterRotationOfEitherSign) {
    using rararerud_actuator::builtin::targets::joint::rotation_vector;
    const Eigen::Quaternionf q(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1, 2, 3).normalized()));
    const std::array<float, 4> pos{q.x(), q.y(), q.z(), q.w()};
    // q and -q are the same rotation. The first reads as 0.7 rad; taken literally, the second
    // would be 2π - 0.7 the other way round.
    const std::array<float, 4> neg{-q.x(), -q.y(), -q.z(), -q.w()};
    const auto r = rotation_vector(pos);
    EXPECT_EQ(r, rotation_vector(neg));
    EXPECT_TRUE((Eigen::Vector3f(r[0], r[1], r[2]) - 0.7f * Eigen::Vector3f(1, 2, 3).normalized()).norm() < 1e-5f);
    // The identity has no axis to normalize and must give exact zeros, not NaN.
    EXPECT_EQ(rotation_vector(std::array<float, 4>{0, 0, 0, 1}), (std::array<float, 3>{0, 0, 0}));
}

}  // namespace

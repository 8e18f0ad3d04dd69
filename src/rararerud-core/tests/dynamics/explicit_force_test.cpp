/*
 * Builds the per-DOF explicit forces and accelerations of small models and checks what springs,
 * applied forces and the order of plug-ins contribute. Most tests take the two-hinge model from
 * `sprung`, set positions or applied forces on a `World`, and call `build`, which runs the stage
 * and hands back its pipeline entry. Two tests replace the model's plug-in set to make the running
 * order visible in one number. The last test instead chains kinematics, bias force and clearing,
 * to show how long an external force lasts.
 */
#include "../support/model_fixture.hpp"

#include "rararerud_core/data/dynamics.hpp"
#include "rararerud_core/pipeline/clear.hpp"
#include "rararerud_core/pipeline/constraints/joint/spring.hpp"
#include "rararerud_core/pipeline/forward.hpp"
#include "rararerud_core/pipeline/inertia_force.hpp"

#include <gtest/gtest.h>

namespace dynamics_test {
namespace {

using namespace test_support;

using rc::pipeline::explicit_force::BuildExplicitForce;
using rc::pipeline::explicit_force::ExplicitForceContext;
using rc::pipeline::explicit_force::ExplicitForceData;
using rc::pipeline::explicit_force::ExplicitForcePlugin;
using rc::pipeline::explicit_force::ExplicitForcePluginSet;
using rc::pipeline::constraints::joint::spring::BuildJointSpringForces;
using tarquen_math::spatial::spatial_vec::ForceVector;

/// Adds `value` to the forces of DOF 0, to see plug-ins run in order.
class AddToFirstDof final : public rc::pipeline::plugin_set::Plugin<AddToFirstDof, ExplicitForcePlugin> {
public:
    explicit AddToFirstDof(float value = 0.0f, bool active = true) : value_(value), active_(active) {}
    std::string_view name() const override { return "add"; }
    bool is_active(const rc::model::Model&) const override { return active_; }
    // Multiplying before adding makes the result depend on the order: from 0, values 1 then 2 give
    // 12, while 2 then 1 would give 21.
    void build_explicit_forces(ExplicitForceContext& ctx) const override {
        ctx.forces[0] = ctx.forces[0] * 10.0f + value_;
    }

private:
    float value_;
    bool active_;
};

/// Two hinges on one link chain, the second with a spring of `mode`.
LowPhySceneBuilder sprung(std::uint8_t mode) {
    LowPhySceneBuilder b(2);
    b.add_link(hinge(0, at({0, 0, 0}), body(1.0f, {0.5f, 0, 0}, {0.1f, 0.1f, 0.1f})));
    auto second = hinge(1, at({1, 0, 0}), body(1.0f, {0.5f, 0, 0}, {0.1f, 0.1f, 0.1f}));
    // 100 is the stiffness and 0.5 the target angle: at position 0.3 and zero velocity the spring
    // yields 100 * (0.5 - 0.3) = 20. `mode` selects which output list receives that value.
    second.spring = rc::model::scene_builder::SpringDesc{100.0f, 0.0f, 0.5f, mode};
    b.add_link(second);
    return b;
}

// The result refers to an entry inside the world's pipeline, so `w` has to outlive it.
const ExplicitForceData& build(World& w) {
    BuildExplicitForce{}.run_with_mems(w.ctx(), vorrik_utils::mem::mem_pool());
    return w.pipeline.entries.get<ExplicitForceData>();
}

TEST(ExplicitForce, SpringPullsTowardsItsTargetAsForceOrAcceleration) {
    struct Case {
        std::uint8_t mode;
        std::vector<float> forces;
        std::vector<float> accelerations;
    };
    // Mode 0 puts the 20 in the forces and mode 1 in the accelerations, with the other list left
    // at zero. DOF 0 has no spring, so its position of 0.1 contributes nothing.
    for (const Case& c : {Case{0, {0.0f, 20.0f}, {0.0f, 0.0f}}, Case{1, {0.0f, 0.0f}, {0.0f, 20.0f}}}) {
        World w(make_model(sprung(c.mode)));
        w.dofs().pos = {0.1f, 0.3f};
        const auto& out = build(w);
        ASSERT_EQ(out.forces.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(out.forces[k], c.forces[k], 1e-5f);
            EXPECT_NEAR(out.accelerations[k], c.accelerations[k], 1e-5f);
        }
    }
}

TEST(ExplicitForce, AppliedForcesAddInAndDisableConstraintsStopsThePlugins) {
    auto options = base_options();
    for (const bool disabled : {false, true}) {
        options.disable_constraints = disabled;
        World w(make_model(sprung(0), options));
        w.dofs().pos = {0.0f, 0.3f};
        auto& dynamics = w.state.components.get_mut<rc::data::dynamics::DynamicsData>();
        dynamics.applied_forces = {1.5f, -2.0f};
        dynamics.applied_accelerations = {0.25f, 0.0f};
        const auto& out = build(w);
        EXPECT_EQ(out.forces[0], 1.5f);
        // The spring's 20 and the applied -2 add up to 18. With constraints disabled the spring
        // plug-in does not run, but the applied force still counts.
        EXPECT_NEAR(out.forces[1], disabled ? -2.0f : 18.0f, 1e-5f);
        EXPECT_EQ(out.accelerations, (std::vector<float>{0.25f, 0.0f}));
    }
}

TEST(ExplicitForce, WithoutPluginSetTheListsAreStillSizedAndZeroed) {
    auto model = make_model(sprung(0));
    // A model whose plug-in set is absent runs no plug-in.
    rc::model::Model bare;
    bare.add_module(model.components().get<rc::model::scene::LowPhyScene>());
    bare.add_module(base_options());
    World w(std::move(bare));
    // At 0.3 the spring would add 20 if its plug-in ran, so the zeros expected below also show
    // that it did not.
    w.dofs().pos = {0.0f, 0.3f};
    w.pipeline.ensure<ExplicitForceData>();
    // Three stale values for a model of two DOFs: the stage has to shrink the list as well as zero
    // it. The entry is ensured first so that there is one to spoil.
    w.pipeline.entries.get_mut<ExplicitForceData>().forces = {7.0f, 7.0f, 7.0f};
    const auto& out = build(w);
    EXPECT_EQ(out.forces, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(out.accelerations, (std::vector<float>{0.0f, 0.0f}));
}

TEST(ExplicitForce, PluginsRunInSetOrderAndSameTypeTwiceRunsTwice) {
    ExplicitForcePluginSet set;
    set.add(AddToFirstDof(1.0f));
    set.add(BuildJointSpringForces{});
    set.add(AddToFirstDof(2.0f));
    // With two plug-ins of the same type, the position reported is that of the later one, 2 and
    // not 0.
    EXPECT_EQ(set.position_of<AddToFirstDof>(), 2u);
    EXPECT_EQ(set.position_of<BuildJointSpringForces>(), 1u);

    rc::model::Model model = make_model(sprung(0));
    model.components_mut().get_mut<ExplicitForcePluginSet>() = set;
    World w(std::move(model));
    w.dofs().pos = {0.0f, 0.3f};
    // DOF 0 goes 0 * 10 + 1 = 1, is left alone by the spring on DOF 1, then becomes 1 * 10 + 2 =
    // 12.
    EXPECT_EQ(build(w).forces[0], 12.0f);

    // A copied set holds copies of the plug-ins, in the same order.
    const ExplicitForcePluginSet copy = set;
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_NE(copy.plugins()[0].get(), set.plugins()[0].get());
    EXPECT_EQ(copy.plugins()[1]->name(), "joint_spring_damper");
    EXPECT_EQ(copy.position_of<AddToFirstDof>(), 2u);
}

TEST(ExplicitForce, InactivePluginsAreSkipped) {
    ExplicitForcePluginSet set;
    set.add(AddToFirstDof(1.0f));
    // If this one ran, the result would be (1 * 10 + 5) * 10 + 2 = 152 instead of 12.
    set.add(AddToFirstDof(5.0f, false));
    set.add(AddToFirstDof(2.0f));
    rc::model::Model model = make_model(sprung(0));
    model.components_mut().get_mut<ExplicitForcePluginSet>() = set;
    World w(std::move(model));
    EXPECT_EQ(build(w).forces[0], 12.0f);
}

TEST(ExplicitForce, MismatchedAppliedForcesAreABrokenInvariant) {
    World w(make_model(sprung(0)));
    // One value for a model of two velocity DOFs; the applied lists need one entry per DOF.
    w.state.components.get_mut<rc::data::dynamics::DynamicsData>().applied_forces = {1.0f};
    try {
        build(w);
        FAIL();
    } catch (const vorrik_utils::Panic& e) {
        EXPECT_STREQ(e.what(), "Matrix addition/subtraction dimensions mismatch.");
    }
    // The entry went back into the scratch while the failure unwound.
    EXPECT_EQ(w.pipeline.entries.get<ExplicitForceData>().forces.size(), 2u);
}

TEST(ClearAccumulatedForce, ExternalForceActsForOneStepOnly) {
    const float m = 2.0f;
    LowPhySceneBuilder b(2);
    const auto body_link = add_free_body(b, body(m, {0, 0, 0}, {0.1f, 0.1f, 0.1f}));
    World w(make_model(std::move(b)));
    // Poses come before the bias force that uses them, and clearing comes last so that the forces
    // act in this step but not in the next. Entry 2 is the body's translation along world z.
    const auto step = [&] {
        rc::pipeline::forward::ForwardKinematic{}.run(w.ctx());
        rc::pipeline::inertia_force::ComputeInertiaMatrixBiasForce{}.run_with_mems(w.ctx(), vorrik_utils::mem::mem_pool());
        const float lift = w.state.components.get<rc::pipeline::inertia_force::InertiaMatrixBiasForce>().bias_force[2];
        rc::pipeline::clear::ClearAccumulatedForce{}.run(w.ctx());
        return lift;
    };
    auto& dynamics = w.state.components.get_mut<rc::data::dynamics::DynamicsData>();
    dynamics.add_external_force(body_link, ForceVector{{0, 0, 0}, {0, 0, 4.0f}});
    dynamics.applied_forces[0] = 3.0f;
    dynamics.applied_accelerations[5] = 1.0f;
    // The bias is what must be supplied to hold the body: its weight of 19.62 less the upward 4,
    // so 15.62. Once cleared, the next step gives the full 19.62.
    EXPECT_NEAR(step(), 9.81f * m - 4.0f, 1e-5f);
    EXPECT_FALSE(dynamics.has_external_force);
    EXPECT_EQ(dynamics.external_forces[body_link], ForceVector::zero());
    EXPECT_EQ(dynamics.applied_forces, std::vector<float>(6, 0.0f));
    EXPECT_EQ(dynamics.applied_accelerations, std::vector<float>(6, 0.0f));
    EXPECT_NEAR(step(), 9.81f * m, 1e-5f);
}

}  // namespace
}  // namespace dynamics_test

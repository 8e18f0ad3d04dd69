/*
 * Checks the joint forces obtained by subtraction from the bias force against a direct
 * inverse-dynamics run, on a branched tree in motion. Each case steps a fresh world, sets gravity
 * and applied forces, recomputes kinematics and then the bias force, and passes these with the
 * model data to `velocity_product_forces`. That order matters: the bias must come from the same
 * pose, gravity and forces that are handed over for removal. The reference run has the same link
 * velocities but zero accelerations and forces.
 */
#include "../src/low/point_mass.hpp"

#include "test_support/world_scene.hpp"

#include <rararerud_core/algorithm/rne.hpp>
#include <rararerud_core/data/dynamics.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/pipeline/forward.hpp>
#include <rararerud_core/pipeline/inertia_force.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using namespace rararerud_hl::testing;
namespace kin = rararerud_core::data::kinematics;
namespace rne = rararerud_core::algorithm::rne;
namespace inertia_force = rararerud_core::pipeline::inertia_force;

/// A moving free base (2 kg, off the origin) carrying a 0.8 kg hinged arm
/// with a 0.3 kg ball-jointed hand, and a 1.1 kg hinged leg.
tsd::World branched_world() {
    // The hand's three inertias differ, so its spin produces gyroscopic torque, which equal
    // inertias would not.
    auto hand = at(massive(with_joint(link("hand"), "wrist", JointType::Ball), 0.3f, Eigen::Vector3f(0.002f, 0.003f, 0.001f),
                           Eigen::Vector3f(0.05f, 0.0f, 0.02f)),
                   Eigen::Vector3f(0.3f, 0.0f, 0.0f));
    auto arm = hinged("elbow", Eigen::Vector3f(0.2f, 1.0f, 0.3f).normalized(), 0.8f, Eigen::Vector3f(0.15f, 0.0f, 0.0f), 0.01f);
    arm.children = {hand};
    auto leg = at(hinged("knee", Eigen::Vector3f(1.0f, 0.0f, 0.2f).normalized(), 1.1f, Eigen::Vector3f(0.0f, 0.0f, -0.2f), 0.02f),
                  Eigen::Vector3f(0.0f, 0.1f, -0.1f));
    // Two branches on one base mean the base has to gather wrenches from both. The tree has 6 + 1
    // + 3 + 1 = 11 velocity DOFs: free base, elbow, wrist and knee.
    auto base = massive(link("base", {at(arm, Eigen::Vector3f(0.1f, 0.0f, 0.1f)), leg}), 2.0f, Eigen::Vector3f(0.03f, 0.04f, 0.05f),
                        Eigen::Vector3f(0.02f, -0.01f, 0.03f));
    tsd::World world = world_of({free_body(at(base, Eigen::Vector3f(1.5f, -0.7f, 2.0f)))});
    world.simulate_option.gravity = std::array<float, 3>{0.0f, 0.0f, -9.81f};
    return world;
}

// The motion's own joint forces come from the step's bias force less gravity
// and the applied forces; they must be what Newton-Euler gives with no
// gravity, no applied force and no joint acceleration, whatever gravity and
// applied forces the bias force was made with.
TEST(VelocityProductForces, AreTheBiasForceLessGravityAndAppliedForces) {
    // An empty gravity keeps the model's own, while a zero vector is a real override. The final
    // case uses that to leave the applied forces as the sole thing to subtract.
    struct Case {
        const char* name;
        std::optional<Eigen::Vector3f> gravity;
        bool pushed;
    };
    for (const Case& c : {Case{"model gravity", std::nullopt, false}, Case{"tilted world gravity", Eigen::Vector3f(2.0f, -1.0f, -7.0f), false},
                          Case{"model gravity and applied forces", std::nullopt, true}, Case{"no gravity", Eigen::Vector3f::Zero(), true}}) {
        SCOPED_TRACE(c.name);
        CompiledWorld w(compile_world(branched_world()));
        auto& vel = w.dofs().vel;
        // A repeatable spread of speeds with mixed signs: about 1.56 for the first DOF, 3.45 for
        // the second and −2.45 for the third.
        for (std::size_t k = 0; k < vel.size(); ++k) vel[k] = 4.0f * std::sin(1.7f * static_cast<float>(k) + 0.4f);
        w.step(10);
        auto& state = w.world.state;
        if (c.gravity) rararerud_core::model::options::set_gravity_override(state.components, *c.gravity);
        auto& dynamics = state.components.get_mut<rararerud_core::data::dynamics::DynamicsData>();
        // Cleared after stepping, so the two wrenches below, one on each branch, are the whole
        // applied load when the bias force is computed.
        std::fill(dynamics.external_forces.begin(), dynamics.external_forces.end(), rne::ForceVector::zero());
        if (c.pushed) {
            dynamics.add_external_force(w.low_link("hand"), {Eigen::Vector3f(0.3f, -0.2f, 0.5f), Eigen::Vector3f(4.0f, 1.0f, -2.0f)});
            dynamics.add_external_force(w.low_link("knee_link"), {Eigen::Vector3f(0.0f, 0.1f, 0.0f), Eigen::Vector3f(-1.0f, 3.0f, 0.5f)});
        }
        // Stepping has changed the pose and velocities, so the kinematics are refreshed before the
        // bias force is rebuilt from them with the new gravity and forces.
        w.forward();
        inertia_force::ComputeInertiaMatrixBiasForce{}.run_with_mems({w.model, state, *w.scratch}, vorrik_utils::mem::mem_pool());

        const auto& scene = w.model.components().get<rararerud_core::model::scene::LowPhyScene>();
        const auto& inertias = w.model.components().get<rararerud_core::model::link::LinkInertias>();
        const auto& links = state.components.get<kin::LinkKinematics>();
        const auto& bias = state.components.get<inertia_force::InertiaMatrixBiasForce>().bias_force;
        const rararerud_equality::low::constraint::BiasForceParts parts{
            scene,
            inertias,
            state.components.get<kin::GlobalTransforms>(),
            state.components.get<rararerud_core::pipeline::forward::DofWorldAxes>().axes,
            bias,
            inertia_force::effective_gravity(w.model.components().get<rararerud_core::model::options::Options>(), state),
            dynamics.external_forces};
        // Must outlive `got`, which is a view into it.
        rararerud_equality::low::constraint::VelocityProductScratch scratch;
        const auto got = rararerud_equality::low::constraint::velocity_product_forces(parts, scratch);

        std::vector<float> zero_accelerations(scene.num_dof_vel, 0.0f), expected;
        std::vector<rne::ForceVector> no_forces(scene.links.size(), rne::ForceVector::zero()), link_forces;
        std::vector<rne::MotionVector> link_accelerations;
        rne::InverseDynamicsOutput output{expected, link_accelerations, link_forces};
        // Zero joint accelerations, zero link forces and a zero base motion vector leave just the
        // velocity terms.
        rne::inverse_dynamics(scene, inertias, {zero_accelerations, links, no_forces, rne::MotionVector::zero()}, output);

        ASSERT_EQ(got.size(), expected.size());
        float scale = 0.0f, motion = 0.0f;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            // Subtracting leaves rounding errors in proportion to the bias force, not to the
            // smaller result, so the tolerance follows the largest bias entry. If that is 100,
            // each DOF may differ by 0.001, while the motion forces must peak above 5.
            scale = std::max(scale, std::abs(bias[k]));
            motion = std::max(motion, std::abs(expected[k]));
        }
        // The bodies move fast enough that their motion forces are no rounding.
        EXPECT_GT(motion, 0.05f * scale);
        for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(got[k], expected[k], 1e-5f * scale) << "DOF " << k;
    }
}

}  // namespace

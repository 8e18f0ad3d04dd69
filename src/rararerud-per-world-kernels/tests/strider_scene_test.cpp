// The bundled demo scene: a URDF quadruped included by a tsd scene, standing
// on its stance keyframe under a PD loop written through the kernels, and
// lying with its motors off, with and without friction loss on its hinges.

#include "rararerud_per_world_kernels/world_state.hpp"

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>
#include <rararerud_actuator/apparent.hpp>
#include <rararerud_core/model/constraint.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/model/keyframe.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

namespace k = rararerud_py::kernels;

TEST(StriderScene, CompilesWithTwelveMotorsAFloatingBaseAndItsStance) {
    const auto model = rararerud::loader::SceneLoaderFromFile{STRIDER_SCENE}.try_load();
    const auto& apparent = model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    EXPECT_EQ(apparent.floating_bases.size(), 1u);
    EXPECT_EQ(apparent.joints.size(), 12u);
    EXPECT_EQ(model.components().get<rararerud_actuator::apparent::ApparentActuatorSet>().actuators.size(), 12u);
    const auto& keyframes = model.components().get<rararerud_hl::model::keyframe::KeyFrames>();
    ASSERT_EQ(keyframes.keyframes.size(), 1u);
    EXPECT_EQ(keyframes.keyframes[0].name, "stance");
}

TEST(StriderScene, KeyframesWriteTheControlsAndRefuseTooManyBeforeWriting) {
    const auto model = rararerud::loader::SceneLoaderFromFile{STRIDER_SCENE}.try_load();
    auto world = rararerud_hl::data::make_data(model);
    tarquen_scene_descriptor::keyframe::Keyframe keyframe{.ctrl = {1.5f, -2.0f}};
    rararerud::simulator::set_keyframe(model, world, keyframe);
    std::vector<float> ctrl(12);
    k::read_ctrls(world, ctrl);
    EXPECT_EQ(ctrl[0], 1.5f);
    EXPECT_EQ(ctrl[1], -2.0f);
    keyframe.ctrl.assign(13, 7.0f);
    keyframe.dof_vel.assign(18, 3.0f);
    EXPECT_ANY_THROW(rararerud::simulator::set_keyframe(model, world, keyframe));
    std::vector<float> vel(18);
    k::read_dof_vel(world, vel);
    k::read_ctrls(world, ctrl);
    EXPECT_EQ(vel, std::vector<float>(18, 0.0f));
    EXPECT_EQ(ctrl[0], 1.5f);
}

TEST(StriderScene, StandsOnItsStanceUnderAPdLoop) {
    const auto model = rararerud::loader::SceneLoaderFromFile{STRIDER_SCENE}.try_load();
    auto world = rararerud_hl::data::make_data(model);
    const auto& stance = model.components().get<rararerud_hl::model::keyframe::KeyFrames>().keyframes.at(0);
    rararerud::simulator::set_keyframe(model, world, stance);
    std::vector<float> pos(19), vel(18), ctrl(12);
    float lowest = 1.0f;
    for (int step = 0; step < 1500; ++step) {
        k::read_dof_pos(world, pos);
        k::read_dof_vel(world, vel);
        for (int j = 0; j < 12; ++j) ctrl[j] = 60.0f * (stance.dof_pos[7 + j] - pos[7 + j]) - 1.5f * vel[6 + j];
        k::write_ctrls(world, ctrl);
        rararerud::simulator::step(model, world);
        lowest = std::min(lowest, pos[2]);
    }
    k::read_dof_pos(world, pos);
    // Legs of 2 × 0.2 m at 0.6 rad and feet of radius 0.025 hold the base at 0.355 m.
    EXPECT_NEAR(pos[2], 0.355f, 0.03f);
    EXPECT_GT(lowest, 0.3f);
    // Upright: the base quaternion's vector part stays small.
    EXPECT_LT(std::hypot(pos[3], pos[4]), 0.05f);
}

/// Sweeps a step of the strider lying as it fell from its stance, motors
/// off, under projected Gauss-Seidel, with friction loss `loss` on its twelve
/// hinges: the mean over 200 steps after 2,500 to settle.
double lying_sweeps(float loss) {
    namespace rc = rararerud_core;
    auto model = rararerud::loader::SceneLoaderFromFile{STRIDER_SCENE}.try_load();
    model.components_mut().get_mut<rc::model::options::Options>().solver_type =
        static_cast<std::uint8_t>(rc::solver::SolverType::PGS);
    const auto& joints = model.components().get<rc::model::scene::LowPhyScene>().joints.joints;
    auto& losses = model.components_mut().get_mut<rc::model::constraint::JointFrictionLosses>().friction_losses;
    for (std::size_t j = 0; j < joints.size(); ++j) {
        if (joints[j].num_dof() == 1) losses.at(j) = loss;
    }
    auto world = rararerud_hl::data::make_data(model);
    rararerud::simulator::set_keyframe(model, world,
                                       model.components().get<rararerud_hl::model::keyframe::KeyFrames>().keyframes.at(0));
    for (int step = 0; step < 2500; ++step) rararerud::simulator::step(model, world);
    model.components_mut().get_mut<rc::pipeline::constraints::ConstraintsReportModel>().flag = 1;
    constexpr int kCounted = 200;
    std::uint64_t sweeps = 0;
    for (int step = 0; step < kCounted; ++step) {
        rararerud::simulator::step(model, world);
        sweeps += world.components.get<rc::pipeline::constraints::SolveConstraintsReport>().max_unilateral_iter;
    }
    return static_cast<double>(sweeps) / kCounted;
}

// A friction-loss row is a bounded force on one DOF, settled when that DOF's
// speed is. Weighed in the stop with the contact normals, its slow change
// kept the lying strider at 7.0 sweeps a step against 2.3 without friction
// loss.
TEST(StriderScene, LyingWithFrictionLossSweepsAboutAsOftenAsWithout) {
    const double with_loss = lying_sweeps(0.2f);
    const double without = lying_sweeps(0.0f);
    std::printf("lying strider: %.2f sweeps a step with friction loss, %.2f without\n", with_loss, without);
    EXPECT_LE(with_loss, 1.5 * without);
}

}  // namespace

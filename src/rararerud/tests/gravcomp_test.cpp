/*
 * Simulates a hanging three-link arm with and without gravity compensation and compares the joint
 * angles with the starting pose. `positions_after` parses the URDF to a scene description, edits
 * that, compiles it and steps it. The edits must come before compiling, because the description is
 * moved into the compiling loader.
 */
#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_hl/data.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace rararerud::plugins::gravcomp {
namespace {

using rararerud_core::data::kinematics::DofKinematics;

// Three links with off-axis centres of mass on a fixed base.
constexpr std::string_view kArm = R"(<robot name="arm">
  <link name="base"/>
  <link name="a"><inertial><origin xyz="0.1 0 -0.5"/><mass value="1"/><inertia ixx="0.02" iyy="0.02" izz="0.02" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <link name="b"><inertial><origin xyz="0 0.2 -0.4"/><mass value="2"/><inertia ixx="0.03" iyy="0.01" izz="0.02" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <link name="c"><inertial><origin xyz="0 0 -0.3"/><mass value="0.5"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <joint name="j1" type="revolute"><parent link="base"/><child link="a"/><axis xyz="0 1 0"/><limit lower="-3" upper="3" effort="1" velocity="1"/></joint>
  <joint name="j2" type="revolute"><parent link="a"/><child link="b"/><origin xyz="0 0 -1"/><axis xyz="1 0 0"/><limit lower="-3" upper="3" effort="1" velocity="1"/></joint>
  <joint name="j3" type="revolute"><parent link="b"/><child link="c"/><origin xyz="0 0 -0.8"/><axis xyz="0 1 0"/><limit lower="-3" upper="3" effort="1" velocity="1"/></joint>
</robot>)";

// Walks the link tree depth first, since the factor is stored on each link and setting the root's
// alone would leave its children at their own values.
void set_gravcomp(tarquen_scene_descriptor::multibody::Link& link, float factor) {
    link.gravcomp = factor;
    for (auto& child : link.children) set_gravcomp(child, factor);
}

std::vector<float> positions_after(float factor, float seconds) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(kArm.data()), kArm.size());
    auto world = loader::TsdLoaderFromBuf{std::nullopt, bytes, loader::SceneFormat::Urdf}.try_load();
    // Without its free entry the base is fixed to the world, leaving the three hinges as the DOFs
    // that the three keyframe angles fill.
    world.hierarchy.bodies.at(0).free.reset();
    set_gravcomp(world.hierarchy.bodies.at(0).link, factor);
    // Must agree with the divisor in the step count below; together they turn 2 s into about 1000
    // steps.
    world.simulate_option.timestep = 0.002f;
    const auto model = loader::SceneLoaderFromTsd{std::move(world)}.try_load();
    auto state = rararerud_hl::data::make_data(model);
    // Sets the bent pose before the first step. The same three angles are repeated as `start` in
    // the test, so the two lists have to change together.
    simulator::set_keyframe(model, state, {.dof_pos = {0.5f, -0.4f, 0.7f}});
    for (int i = 0; i < static_cast<int>(seconds / 0.002f); ++i) simulator::step(model, state);
    return state.components.get_mut<DofKinematics>().pos;
}

TEST(GravityCompensation, FullFactorHoldsAThreeLinkArmStill) {
    const std::vector<float> start{0.5f, -0.4f, 0.7f};
    const std::vector<float> held = positions_after(1.0f, 2.0f);
    for (std::size_t i = 0; i < start.size(); ++i) EXPECT_NEAR(held[i], start[i], 1e-4f) << "joint " << i;
    // The same pose with factor 0 has to move, which shows that the held result comes from the
    // compensation and not from an arm that gravity leaves alone.
    const std::vector<float> free = positions_after(0.0f, 2.0f);
    EXPECT_GT(std::abs(free[0] - start[0]), 0.05f) << "without compensation the arm swings";
}

}  // namespace
}  // namespace rararerud::plugins::gravcomp

// Actuation through the compile entry: a URDF robot's position transmission
// drives its joint to the commanded pose, and a declared conveyor carries a
// box, with no plug-in registered by hand.

#include "support.hpp"

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>

#include <rararerud_actuator/ext.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_hl/data.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace rararerud::loader {
namespace {

namespace tsd = tarquen_scene_descriptor;
using rararerud_core::data::kinematics::DofKinematics;

// A table on a vertical axis (no gravity torque), its base fixed to the
// world: I = 0.01, the
// transmission's servo kp = 1 and the joint's damping 0.2 give ωn = 10 rad/s
// at critical damping, so θ(t) = c·(1 − (1 + ωn·t)·e^(−ωn·t)).
constexpr std::string_view kTurntable = R"(<robot name="turntable">
  <link name="world"/>
  <joint name="anchor" type="fixed"><parent link="world"/><child link="base"/></joint>
  <link name="base"><inertial><mass value="1"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <link name="table"><inertial><mass value="1"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <joint name="spin" type="continuous"><parent link="base"/><child link="table"/><axis xyz="0 0 1"/>
    <dynamics damping="0.2"/></joint>
  <transmission name="drive"><type>transmission_interface/SimpleTransmission</type>
    <joint name="spin"><hardwareInterface>hardware_interface/PositionJointInterface</hardwareInterface></joint>
    <actuator name="servo"><mechanicalReduction>1</mechanicalReduction></actuator></transmission>
</robot>)";

TEST(Actuation, AUrdfPositionTransmissionHoldsItsJointAtTheCommandedPose) {
    testing::ScratchDirectory dir;
    rararerud_core::model::Model model = SceneLoaderFromFile{dir.write("turntable.urdf", kTurntable)}.try_load();
    auto state = rararerud_hl::data::make_data(model);
    const float target = 0.4f, dt = model.components().get<rararerud_core::model::options::Options>().timestep;
    rararerud_actuator::ext::set_actuator_ctrls(state, std::vector<float>{target}, 0);
    const auto angle = [&] { return state.components.get<DofKinematics>().pos.at(0); };
    const int steps = static_cast<int>(std::lround(0.2f / dt));
    for (int i = 0; i < steps; ++i) simulator::step(model, state);
    const float t = static_cast<float>(steps) * dt, expected = target * (1.0f - (1.0f + 10.0f * t) * std::exp(-10.0f * t));
    EXPECT_NEAR(angle(), expected, 0.03f * expected);
    for (int i = 0; i < 7 * steps; ++i) simulator::step(model, state);
    EXPECT_NEAR(angle(), target, 1e-3f * target);
}

tsd::multibody::geom::Geometry box(const std::array<float, 3>& half, const Eigen::Vector3f& at) {
    tsd::multibody::geom::Geometry out;
    out.shape = tsd::multibody::geom::ShapeType::Box;
    out.size = half;
    out.position = at;
    out.physics_material.friction = {0.5f, 0.0f, 0.0f};
    return out;
}

// A fixed belt, a heavy hinge driving it at 1 rad/s with gain 0.5, and a
// box dropped on it: the box ends riding at 0.5 m/s along x.
TEST(Actuation, ADeclaredConveyorCarriesWhatRestsOnIt) {
    tsd::World world;
    world.simulate_option.timestep = 0.002f;
    tsd::multibody::Link belt;
    belt.name = "belt";
    belt.geoms.push_back(box({2.0f, 2.0f, 0.05f}, {0.0f, 0.0f, -0.05f}));
    world.hierarchy.bodies.push_back({belt, false, std::nullopt});
    tsd::multibody::Link drive;
    drive.name = "drive_link";
    drive.joints.emplace_back().name = "drive";
    drive.joints.back().axis = Eigen::Vector3f::UnitZ();
    drive.inertial.mass = 1.0f;
    drive.inertial.diag_inertia = Eigen::Vector3f::Constant(1000.0f);
    world.hierarchy.bodies.push_back({drive, false, std::nullopt});
    tsd::multibody::Link cargo;
    cargo.name = "cargo";
    cargo.local_translation = Eigen::Vector3f(0.0f, 0.0f, 0.1f);
    cargo.geoms.push_back(box({0.1f, 0.1f, 0.1f}, Eigen::Vector3f::Zero()));
    cargo.inertial.mass = 1.0f;
    cargo.inertial.diag_inertia = Eigen::Vector3f::Constant(1.0f / 150.0f);
    world.hierarchy.bodies.push_back({cargo, false, tsd::multibody::FreeJoint{std::nullopt, 0.0f, 0.0f}});
    auto& conveyors = world.extension.plugins["rararerud.conveyor"];
    conveyors.name = "rararerud.conveyor";
    conveyors.instances.push_back({"belt", {{"body", "belt"}, {"joint", "drive"}, {"gain", "0.5"}}});

    rararerud_core::model::Model model = compiler::compile_tsd(std::move(world), rararerud::asset::Loader{});
    auto state = rararerud_hl::data::make_data(model);
    // The drive's one DOF comes first; the cargo's free joint follows.
    state.components.get_mut<DofKinematics>().vel.at(0) = 1.0f;
    for (int i = 0; i < 500; ++i) simulator::step(model, state);
    const auto& dofs = state.components.get<DofKinematics>();
    const float belt_speed = 0.5f * dofs.vel.at(0);
    EXPECT_NEAR(dofs.vel.at(1), belt_speed, 0.01f * belt_speed);
    EXPECT_NEAR(dofs.vel.at(2), 0.0f, 0.01f * belt_speed);
}

}  // namespace
}  // namespace rararerud::loader

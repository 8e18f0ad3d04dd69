// A link swinging from a floating base that rests on a ground plane, as an
// arm's hanging link does once the arm has fallen: its swing loses energy at
// the rate its joint damping gives, E(t) = E(0)·exp(−c·t/I), and no faster or
// slower. The contacts holding the base neither feed the swing nor take from
// it; a dropped arm whose links swing clear of the ground keeps moving for as
// long as its file's damping says.

#include "support.hpp"

#include <test_support/robot_on_a_plane.hpp>

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/joint.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/data.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <ostream>
#include <string>

namespace rararerud::loader {
namespace {

using rararerud_core::data::kinematics::DofKinematics;
using tarquen_scene_descriptor::physics::SolverType;
namespace fs = std::filesystem;

constexpr float kBobMass = 0.5f, kArm = 0.2f, kBobInertia = 1e-4f;
/// The swing's moment of inertia about its hinge.
constexpr float kSwingInertia = kBobMass * kArm * kArm + kBobInertia;
constexpr float kGravity = 9.81f;
constexpr float kStartAngle = 0.6f;
constexpr float kBaseHalfHeight = 0.05f;

/// A 20 kg box resting on the plane carries, 0.35 m above its centre, a
/// hinge about y from which a 0.5 kg bob hangs 0.2 m down; only the box
/// collides.
std::string swing_urdf(float damping) {
    return fmt::format(R"(<robot name="swing">
  <link name="base"><inertial><mass value="20"/><inertia ixx="0.283" iyy="0.283" izz="0.533" ixy="0" ixz="0" iyz="0"/></inertial>
    <collision><geometry><box size="0.4 0.4 0.1"/></geometry></collision></link>
  <link name="bob"><inertial><origin xyz="0 0 -{}"/><mass value="{}"/><inertia ixx="{}" iyy="{}" izz="{}" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <joint name="hinge" type="continuous"><parent link="base"/><child link="bob"/><origin xyz="0 0 0.35"/><axis xyz="0 1 0"/>
    <dynamics damping="{}"/></joint>
</robot>)",
                       kArm, kBobMass, kBobInertia, kBobInertia, kBobInertia, damping);
}

struct Case {
    float damping;
    SolverType solver;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << "damping " << c.damping << (c.solver == SolverType::Newton ? " under Newton" : " under PGS");
}

struct SwingOnARestingBase : ::testing::TestWithParam<Case> {};

// The swing's energy, averaged over a period at the start and over a period
// two seconds on: a period's mean of an exponentially decaying energy decays
// by the same factor, whatever the phase within it.
TEST_P(SwingOnARestingBase, LosesEnergyAtTheRateItsJointDampingGives) {
    const Case& c = GetParam();
    testing::ScratchDirectory dir;
    const fs::path robot = dir.write("swing.urdf", swing_urdf(c.damping));
    const fs::path scene =
        dir.write("scene.json", test_support::robot_on_a_plane_scene(robot, kBaseHalfHeight, 0.0f, "resting"));
    rararerud_core::model::Model model;
    ASSERT_EQ(testing::error_of([&] {
                  auto world = TsdLoaderFromFile{scene}.try_load();
                  world.simulate_option.solver_type = c.solver;
                  model = SceneLoaderFromTsd{std::move(world)}.try_load();
              }),
              "loaded");
    const auto& joints = model.components().get<rararerud_core::model::scene::LowPhyScene>().joints.joints;
    const auto hinge = std::find_if(joints.begin(), joints.end(),
                                    [](const auto& j) { return j.kind == rararerud_core::model::joint::kHinge; });
    ASSERT_NE(hinge, joints.end());
    const float dt = model.components().get<rararerud_core::model::options::Options>().timestep;
    auto state = rararerud_hl::data::make_data(model);
    state.components.get_mut<DofKinematics>().pos.at(hinge->dof_pos_index) = kStartAngle;

    const float period = 2.0f * std::numbers::pi_v<float> * std::sqrt(kSwingInertia / (kBobMass * kGravity * kArm));
    const float later = 2.0f;
    const int period_steps = int(std::lround(period / dt)), later_step = int(std::lround(later / dt));
    double first = 0.0, second = 0.0;
    for (int n = 0; n < later_step + period_steps; ++n) {
        ASSERT_NO_THROW(simulator::step(model, state)) << "step " << n;
        const auto& kinematics = state.components.get<DofKinematics>();
        const float q = kinematics.pos.at(hinge->dof_pos_index), v = kinematics.vel.at(hinge->dof_vel_index);
        const double energy = 0.5 * kSwingInertia * v * v + kBobMass * kGravity * kArm * (1.0 - std::cos(q));
        if (n < period_steps) first += energy;
        if (n >= later_step) second += energy;
    }
    // The base stays where it rests: the swing alone moves.
    const auto base = std::find_if(joints.begin(), joints.end(),
                                   [](const auto& j) { return j.kind == rararerud_core::model::joint::kTranslation; });
    ASSERT_NE(base, joints.end());
    EXPECT_NEAR(state.components.get<DofKinematics>().pos.at(base->dof_pos_index + 2), kBaseHalfHeight, 1e-3f);
    const double ratio = second / first;
    const double expected = std::exp(-double(c.damping) * later / double(kSwingInertia));
    std::printf("damping %g: energy kept over %g s %.4f, closed form %.4f\n", double(c.damping), double(later), ratio,
                expected);
    EXPECT_NEAR(ratio, expected, 0.02 * expected);
}

INSTANTIATE_TEST_SUITE_P(FloatingBase, SwingOnARestingBase,
                         ::testing::Values(Case{0.0f, SolverType::PGS}, Case{0.003f, SolverType::PGS},
                                           Case{0.012f, SolverType::PGS}, Case{0.0f, SolverType::Newton},
                                           Case{0.003f, SolverType::Newton}, Case{0.012f, SolverType::Newton}),
                         [](const auto& info) {
                             return fmt::format("Damping{}_{}", int(std::lround(info.param.damping * 1000.0f)),
                                                info.param.solver == SolverType::Newton ? "Newton" : "PGS");
                         });

}  // namespace
}  // namespace rararerud::loader

// Robots as their makers publish them (the shared data's robots, never
// edited): each loads from its own file, steps at its own time step from its
// authored pose with finite state, and a floating robot dropped on a ground
// plane comes to rest; one started past its joint limits is pushed back into
// them. A robot landing on its hulls settles chaotically (a
// rounding anywhere changes which drops rest), so each floating robot is
// dropped from many heights and a bound is set on the drops that do not.

#include "support.hpp"

#include <test_support/robot_on_a_plane.hpp>

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/joint.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/data.hpp>

#include <vorrik_utils/thread_pool.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace rararerud::loader {
namespace {

using rararerud_core::data::kinematics::DofKinematics;
using tarquen_scene_descriptor::physics::SolverType;
namespace fs = std::filesystem;

const fs::path kRobots = fs::path(RARARERUD_ROBOTS_DATA_DIR) / "robots";

/// A floating robot is dropped from its lowest drop height and this many
/// heights above it, `kDropSpacing` apart.
constexpr int kDrops = 48;
constexpr float kDropSpacing = 0.003f;

/// The drops solo12 must rest in. With every height shifted by 0 to 1.5 mm
/// (a stand-in for rounding changes) it rests in 35 to 39 of its drops under
/// PGS and 40 to 43 under Newton, so half of 48 leaves a wide margin.
constexpr int kSolo12RestingDrops = kDrops / 2;

/// The drops every other floating robot must rest in. The worst of them
/// leaves 4 of 48 moving under one solver; if each drop stayed moving with
/// that chance, more than 10 would do so less than once in 500 rounding changes.
constexpr int kRestingDrops = kDrops - 10;

struct Robot {
    const char* name;
    const char* file;
    /// Dropped on a ground plane from this height of its root and above,
    /// the lowest clearing its lowest collider by a few centimetres; an arm
    /// is stepped as it is (its file fixes it to nothing, so it falls freely).
    std::optional<float> drop_height;
    /// Of the `kDrops` drops, those that must come to rest.
    int resting_drops = 0;
};

const Robot kRobotFiles[] = {
    // Its base hull overlaps each upper-leg hull 3 to 5 mm on a flat side of
    // the base made of long thin coplanar triangles; the self-contacts follow
    // whichever triangle holds the witness and jump with it, so it rests in
    // fewer drops than the others.
    {"solo12", "solo_description/robots/solo12.urdf", 0.42f, kSolo12RestingDrops},
    // Rocked for ever at 1.1 rad/s while hull vertices pressing into the
    // ground dropped out of its contacts and came back a millimetre deep.
    {"solo", "solo_description/robots/solo.urdf", 0.42f, kRestingDrops},
    // Its base hull stays 7 mm inside each front-thigh hull in every pose, at
    // points its hip and thigh joints barely move; pushed out there with
    // 3 kN each, its legs never stopped (6 to 10 rad/s at the end of each
    // drop). Held there with a kilonewton, it was kicked whenever the
    // overlap's contact points moved to other faces (37 of 48 drops rested).
    {"go2", "go2_description/urdf/go2.urdf", 0.48f, kRestingDrops},
    {"quadruped", "quadruped_description/urdf/quadruped.urdf", 0.62f, kRestingDrops},
    {"panda", "panda_description/urdf/panda.urdf", std::nullopt},
    {"panda_collision", "panda_description/urdf/panda_collision.urdf", std::nullopt},
    {"bravo7_gripper", "bravo7_description/urdf/bravo7_gripper.urdf", std::nullopt},
    {"bravo7_no_ee", "bravo7_description/urdf/bravo7_no_ee.urdf", std::nullopt},
    {"finger_edu", "finger_edu_description/robots/finger_edu.urdf", std::nullopt},
};

/// The fastest a joint may turn: overlapping meshes pushed apart, legs
/// landing. A push-out sized to a contact point's lever rather than to the
/// links' masses reached 127 rad/s in one step and overflowed in eight.
constexpr float kJointSpeedBound = 40.0f;

/// The fastest a floating arm's joint may still turn over its last 0.2 s:
/// with nothing to take their motion out they never quite rest (panda's
/// joint 4 starts outside its range), but every arm ends below 0.17 rad/s,
/// where a held push-out once kept bravo7_gripper's wrist at 5.5 rad/s.
constexpr float kArmSpeedAtTheEnd = 0.5f;

constexpr int kSteps = 2000;

/// A run's largest joint speeds: in the first 0.5 s and over the last 0.2 s.
struct JointSpeeds {
    float early = 0.0f;
    float at_rest = 0.0f;
};

/// The robot's own file, or a scene that includes it `height` above a ground
/// plane, turned by `yaw` about the vertical.
fs::path scene_of(const Robot& robot, std::optional<float> height, const testing::ScratchDirectory& dir,
                  float yaw = 0.0f) {
    const fs::path file = kRobots / robot.file;
    if (!height) return file;
    return dir.write(fmt::format("{}_{}_{}.json", robot.name, *height, yaw),
                     test_support::robot_on_a_plane_scene(file, *height, yaw, fmt::format("{}_dropped", robot.name)));
}

/// `robot` (dropped from `height` and turned by `yaw` when a height is
/// given) under `solver`, its sweeps capped at `sweeps` when given.
rararerud_core::model::Model load(const Robot& robot, SolverType solver, std::optional<float> height,
                                  const testing::ScratchDirectory& dir, float yaw = 0.0f,
                                  std::optional<std::uint64_t> sweeps = std::nullopt) {
    rararerud_core::model::Model model;
    EXPECT_EQ(testing::error_of([&] {
                  auto world = TsdLoaderFromFile{scene_of(robot, height, dir, yaw)}.try_load();
                  world.simulate_option.solver_type = solver;
                  if (sweeps) world.simulate_option.constraint_solver_iterations = *sweeps;
                  model = SceneLoaderFromTsd{std::move(world)}.try_load();
              }),
              "loaded");
    return model;
}

/// Steps `model`, `robot` loaded under `solver` (dropped from `height` and
/// turned by `yaw` when a height is given), `steps` steps at its own time step.
JointSpeeds run(const rararerud_core::model::Model& model, const Robot& robot, SolverType solver,
                std::optional<float> height, int steps = kSteps, float yaw = 0.0f) {
    const float dt = model.components().get<rararerud_core::model::options::Options>().timestep;
    const std::vector<std::uint64_t> dofs = test_support::joint_dofs(model);
    EXPECT_FALSE(dofs.empty());
    auto state = rararerud_hl::data::make_data(model);
    const int early_steps = int(std::lround(0.5f / dt));
    const int last_steps = int(std::lround(0.2f / dt));
    JointSpeeds speeds;
    for (int n = 0; n < steps; ++n) {
        EXPECT_NO_THROW(simulator::step(model, state)) << "step " << n;
        const auto& vel = state.components.get<DofKinematics>().vel;
        float fastest = 0.0f;
        for (std::uint64_t d : dofs) fastest = std::max(fastest, std::abs(vel.at(d)));
        if (n < early_steps) speeds.early = std::max(speeds.early, fastest);
        if (n >= steps - last_steps) speeds.at_rest = std::max(speeds.at_rest, fastest);
    }
    std::printf("%s%s%s: dt %g s, largest joint speed %.4g rad/s in the first 0.5 s, %.4g rad/s over the last 0.2 s\n",
                robot.name, solver == SolverType::Newton ? " (Newton)" : "",
                height ? fmt::format(" dropped from {} m turned {} rad", *height, yaw).c_str() : "", double(dt),
                double(speeds.early), double(speeds.at_rest));
    return speeds;
}

/// A drop of `run_each`: from `height` when given, turned by `yaw`.
struct Drop {
    std::optional<float> height;
    float yaw = 0.0f;
};

/// Runs each drop of `robot` under `solver` for `steps` steps. The models are
/// loaded one after another and stepped side by side, so that a robot's many
/// drops take the machine's cores rather than one.
std::vector<JointSpeeds> run_each(const Robot& robot, SolverType solver, const std::vector<Drop>& drops,
                                  const testing::ScratchDirectory& dir, int steps = kSteps) {
    std::vector<rararerud_core::model::Model> models;
    models.reserve(drops.size());
    for (const Drop& drop : drops) models.push_back(load(robot, solver, drop.height, dir, drop.yaw));
    std::vector<JointSpeeds> speeds(drops.size());
    vorrik_utils::thread_pool::parallel_for(0, drops.size(), 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k) speeds[k] = run(models[k], robot, solver, drops[k].height, steps, drops[k].yaw);
    });
    return speeds;
}

/// A robot stepped under a solver.
struct Case {
    const Robot* robot;
    SolverType solver;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.robot->name << (c.solver == SolverType::Newton ? " under Newton" : " under PGS");
}

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const Robot& robot : kRobotFiles) out.push_back({&robot, SolverType::PGS});
    // The arms run under Newton too: the push-out of their overlapping
    // meshes, held by the joints, once pumped bravo7_no_ee to 1e30 rad/s by
    // step 211.
    for (const Robot& robot : kRobotFiles) out.push_back({&robot, SolverType::Newton});
    return out;
}

struct RealRobots : ::testing::TestWithParam<Case> {};

TEST_P(RealRobots, EachLoadsStepsAtItsOwnTimeStepAndAFloatingOneComesToRest) {
    ASSERT_TRUE(fs::exists(kRobots)) << kRobots;
    const Robot& robot = *GetParam().robot;
    testing::ScratchDirectory dir;
    std::vector<Drop> drops{Drop{}};
    if (robot.drop_height) {
        drops.clear();
        for (int k = 0; k < kDrops; ++k) drops.push_back({*robot.drop_height + kDropSpacing * float(k)});
    }
    const std::vector<JointSpeeds> runs = run_each(robot, GetParam().solver, drops, dir);
    int rested = 0;
    for (const JointSpeeds& speeds : runs) {
        // An overlap at the authored pose is pushed out, not kicked out.
        EXPECT_LT(speeds.early, kJointSpeedBound);
        EXPECT_LT(speeds.at_rest, robot.drop_height ? kJointSpeedBound : kArmSpeedAtTheEnd);
        if (speeds.at_rest < 0.05f) ++rested;
    }
    if (robot.drop_height) {
        std::printf("%s: %d of %zu drops came to rest\n", robot.name, rested, drops.size());
        EXPECT_GE(rested, robot.resting_drops) << rested << " of " << drops.size() << " drops came to rest";
    }
}

INSTANTIATE_TEST_SUITE_P(Robots, RealRobots, ::testing::ValuesIn(cases()), [](const auto& info) {
    return std::string(info.param.robot->name) + (info.param.solver == SolverType::Newton ? "_Newton" : "_PGS");
});

/// The drops of go2 whose landings are solved twice; one of them, from
/// 0.57 m, once kicked a front thigh to 40 rad/s.
constexpr int kLandingDrops = 12;

/// How far the joint speeds after one step may move when the step runs ten
/// times its sweeps: at most 1.6 rad/s in these drops, where sweeps that
/// cycled left 2.7 to 38 rad/s in 10 of the 12.
constexpr float kSweepsAgree = 3.0f;

// Each step of go2's first 0.5 s after a drop is also taken from the same
// state with ten times the sweeps: the default cap must already be near the
// sweeps' fixed point. Where the sweeps cycled instead (friction between its
// base and front thighs, whose hulls overlap in every pose), the landing's
// joint speeds were whatever the last sweep left, 2 to 40 rad/s.
TEST(RealRobotLandings, Go2LandsWithSweepsNearTheirFixedPoint) {
    ASSERT_TRUE(fs::exists(kRobots)) << kRobots;
    const Robot& go2 = *std::find_if(std::begin(kRobotFiles), std::end(kRobotFiles),
                                     [](const Robot& r) { return std::string_view(r.name) == "go2"; });
    testing::ScratchDirectory dir;
    for (int k = 0; k < kLandingDrops; ++k) {
        // Every third drop of the resting test, the one from 0.57 m among them.
        const float height = *go2.drop_height + kDropSpacing * float(3 * k);
        const rararerud_core::model::Model model = load(go2, SolverType::PGS, height, dir);
        const auto& options = model.components().get<rararerud_core::model::options::Options>();
        const rararerud_core::model::Model more =
            load(go2, SolverType::PGS, height, dir, 0.0f, 10 * options.max_iterations);
        const std::vector<std::uint64_t> dofs = test_support::joint_dofs(model);
        auto state = rararerud_hl::data::make_data(model);
        float worst = 0.0f;
        int worst_step = 0;
        for (int n = 0; n < int(std::lround(0.5f / options.timestep)); ++n) {
            auto again = state;
            simulator::step(model, state);
            simulator::step(more, again);
            const auto& vel = state.components.get<DofKinematics>().vel;
            const auto& closer = again.components.get<DofKinematics>().vel;
            for (std::uint64_t d : dofs) {
                const float apart = std::abs(vel.at(d) - closer.at(d));
                if (apart > worst) {
                    worst = apart;
                    worst_step = n;
                }
            }
        }
        std::printf("go2 dropped from %g m: joint speeds at most %.3g rad/s from ten times the sweeps' (step %d)\n",
                    double(height), double(worst), worst_step);
        EXPECT_LT(worst, kSweepsAgree) << "dropped from " << height << " m, step " << worst_step;
    }
}

/// The arms fall over from their upright authored pose, some only after a
/// second or two, and then swing on the little damping their files give
/// (panda 0.003 N·m·s, finger_edu none): after 3 s most panda drops still
/// swing at several rad/s. Within 8 s the joints of every arm rest in 35 to
/// 48 of its drops under either solver (a floating base is not judged:
/// finger_edu's keeps rocking on its hulls); if each drop stayed moving with
/// the worst arm's chance, 13 of 48, more than 18 would do so about once in
/// 25 rounding changes.
constexpr int kArmDropSteps = 800;
constexpr int kArmRestingDrops = 30;

struct ArmsOnAPlane : ::testing::TestWithParam<Case> {};

TEST_P(ArmsOnAPlane, ComeToRestWithinEightSeconds) {
    ASSERT_TRUE(fs::exists(kRobots)) << kRobots;
    const Robot& robot = *GetParam().robot;
    testing::ScratchDirectory dir;
    std::vector<Drop> drops;
    for (int k = 0; k < test_support::kArmDrops; ++k) {
        const test_support::ArmDrop drop = test_support::arm_drop(k);
        drops.push_back({drop.height, drop.yaw});
    }
    int rested = 0;
    for (const JointSpeeds& speeds : run_each(robot, GetParam().solver, drops, dir, kArmDropSteps)) {
        if (speeds.at_rest < kArmSpeedAtTheEnd) ++rested;
    }
    std::printf("%s: %d of %d drops came to rest\n", robot.name, rested, test_support::kArmDrops);
    EXPECT_GE(rested, kArmRestingDrops) << rested << " of " << test_support::kArmDrops << " drops came to rest";
}

std::vector<Case> arm_cases() {
    std::vector<Case> out;
    for (const Case& c : cases()) {
        if (!c.robot->drop_height) out.push_back(c);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Robots, ArmsOnAPlane, ::testing::ValuesIn(arm_cases()), [](const auto& info) {
    return std::string(info.param.robot->name) + (info.param.solver == SolverType::Newton ? "_Newton" : "_PGS");
});

/// How far past a limit every joint starts.
constexpr float kPastTheLimit = 0.3f;

/// A floating base carrying three links of unequal mass on hinges about
/// unequal axes, each limited to ±0.5 rad.
constexpr std::string_view kLimitedChain = R"(<robot name="chain">
  <link name="base"><inertial><mass value="2"/><inertia ixx="0.02" iyy="0.03" izz="0.02" ixy="0" ixz="0" iyz="0"/></inertial>
    <collision><geometry><box size="0.1 0.1 0.1"/></geometry></collision></link>
  <link name="a"><inertial><origin xyz="0 0 0.15"/><mass value="1"/><inertia ixx="0.01" iyy="0.01" izz="0.002" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <link name="b"><inertial><origin xyz="0.1 0 0.1"/><mass value="0.3"/><inertia ixx="0.002" iyy="0.003" izz="0.001" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <link name="c"><inertial><origin xyz="0 0.05 0.05"/><mass value="0.05"/><inertia ixx="1e-4" iyy="2e-4" izz="1e-4" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <joint name="ja" type="revolute"><parent link="base"/><child link="a"/><origin xyz="0 0 0.1"/><axis xyz="0 1 0"/><limit lower="-0.5" upper="0.5" effort="1" velocity="1"/></joint>
  <joint name="jb" type="revolute"><parent link="a"/><child link="b"/><origin xyz="0 0 0.3"/><axis xyz="1 0 0"/><limit lower="-0.5" upper="0.5" effort="1" velocity="1"/></joint>
  <joint name="jc" type="revolute"><parent link="b"/><child link="c"/><origin xyz="0.2 0 0.2"/><axis xyz="0 0.6 0.8"/><limit lower="-0.5" upper="0.5" effort="1" velocity="1"/></joint>
</robot>)";

/// A floating robot of the shared data (or `kLimitedChain` when none is
/// named) under a solver.
struct OutsideCase {
    const char* name;
    const char* file;
    SolverType solver;
};

void PrintTo(const OutsideCase& c, std::ostream* os) {
    *os << c.name << (c.solver == SolverType::Newton ? " under Newton" : " under PGS");
}

struct OutsideTheirLimits : ::testing::TestWithParam<OutsideCase> {};

// Every joint starts 0.3 rad past its lower and its upper limit in turn
// along the chain, in free fall: the limit rows bring each one back and the
// step keeps factoring. The velocity-product terms of the step's start fed
// bravo7_no_ee's pushed-back joints under PGS until its factorisation failed
// 1.2 s in.
TEST_P(OutsideTheirLimits, EveryJointIsPushedBackIntoItsRangeAndTheStepKeepsFactoring) {
    const OutsideCase& c = GetParam();
    testing::ScratchDirectory dir;
    const fs::path file = c.file ? kRobots / c.file : dir.write("chain.urdf", kLimitedChain);
    rararerud_core::model::Model model;
    ASSERT_EQ(testing::error_of([&] {
                  auto world = TsdLoaderFromFile{file}.try_load();
                  world.simulate_option.solver_type = c.solver;
                  model = SceneLoaderFromTsd{std::move(world)}.try_load();
              }),
              "loaded");
    const auto& limits = model.components().get<rararerud_core::model::scene::LowPhyScene>().dof_constraints.dof_limits;
    ASSERT_FALSE(limits.empty());
    auto state = rararerud_hl::data::make_data(model);
    auto& start = state.components.get_mut<DofKinematics>().pos;
    for (std::size_t i = 0; i < limits.size(); ++i) {
        start.at(limits[i].dof_pos_index) = i % 2 == 0 ? limits[i].lower - kPastTheLimit : limits[i].upper + kPastTheLimit;
    }
    const std::vector<std::uint64_t> dofs = test_support::joint_dofs(model);
    float fastest = 0.0f;
    for (int n = 0; n < 200; ++n) {
        ASSERT_NO_THROW(simulator::step(model, state)) << "step " << n;
        const auto& vel = state.components.get<DofKinematics>().vel;
        for (std::uint64_t d : dofs) fastest = std::max(fastest, std::abs(vel.at(d)));
    }
    float outside = 0.0f;
    const auto& pos = state.components.get<DofKinematics>().pos;
    for (const auto& limit : limits) {
        const float q = pos.at(limit.dof_pos_index);
        outside = std::max({outside, limit.lower - q, q - limit.upper});
    }
    std::printf("%s: largest joint speed %.3g rad/s, %.3g rad outside a limit after 2 s\n", c.name, double(fastest),
                double(outside));
    EXPECT_LT(fastest, kJointSpeedBound);
    EXPECT_LT(outside, kPastTheLimit / 3.0f);
}

std::vector<OutsideCase> outside_cases() {
    std::vector<OutsideCase> out;
    for (const SolverType solver : {SolverType::PGS, SolverType::Newton}) {
        out.push_back({"chain", nullptr, solver});
        out.push_back({"bravo7_no_ee", "bravo7_description/urdf/bravo7_no_ee.urdf", solver});
        out.push_back({"bravo7_gripper", "bravo7_description/urdf/bravo7_gripper.urdf", solver});
        out.push_back({"panda_collision", "panda_description/urdf/panda_collision.urdf", solver});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Robots, OutsideTheirLimits, ::testing::ValuesIn(outside_cases()), [](const auto& info) {
    return std::string(info.param.name) + (info.param.solver == SolverType::Newton ? "_Newton" : "_PGS");
});

}  // namespace
}  // namespace rararerud::loader

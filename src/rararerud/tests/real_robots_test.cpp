// Robots as their makers publish them (the shared data's robots, never
// edited): each loads from its own file, steps at its own time step from its
// authored pose with finite state, and a floating robot dropped on a ground
// plane comes to rest. A robot landing on its hulls settles chaotically (a
// rounding anywhere changes which drop rests last), so each floating robot
// is dropped from several heights and most of the drops must rest.

#include "support.hpp"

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
#include <string>
#include <vector>

namespace rararerud::loader {
namespace {

using rararerud_core::data::kinematics::DofKinematics;
namespace fs = std::filesystem;

const fs::path kRobots = fs::path(RARARERUD_ROBOTS_DATA_DIR) / "robots";

struct Robot {
    const char* name;
    const char* file;
    /// Dropped on a ground plane from this height of its root and above,
    /// the lowest clearing its lowest collider by a few centimetres; an arm
    /// is stepped as it is (its file fixes it to nothing, so it falls freely).
    std::optional<float> drop_height;
};

const Robot kRobotFiles[] = {
    {"solo12", "solo_description/robots/solo12.urdf", 0.42f},
    // Rocked for ever at 1.1 rad/s while hull vertices pressing into the
    // ground dropped out of its contacts and came back a millimetre deep.
    {"solo", "solo_description/robots/solo.urdf", 0.42f},
    // Its base hull stays 7 mm inside each front-thigh hull in every pose, at
    // points its hip and thigh joints barely move; pushed out there with
    // 3 kN each, its legs never stopped (6 to 10 rad/s at the end of each drop).
    {"go2", "go2_description/urdf/go2.urdf", 0.48f},
    {"quadruped", "quadruped_description/urdf/quadruped.urdf", 0.62f},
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

constexpr int kSteps = 2000;

/// How far above its lowest drop height a floating robot is also dropped.
constexpr float kDropRaises[] = {0.0f, 0.01f, 0.02f, 0.03f, 0.05f, 0.08f, 0.11f, 0.14f};

/// A run's largest joint speeds: in the first 0.5 s and over the last 0.2 s.
struct JointSpeeds {
    float early = 0.0f;
    float at_rest = 0.0f;
};

/// The robot's own file, or a scene that includes it `height` above a ground plane.
fs::path scene_of(const Robot& robot, std::optional<float> height, const testing::ScratchDirectory& dir) {
    const fs::path file = kRobots / robot.file;
    if (!height) return file;
    return dir.write(fmt::format("{}.json", robot.name),
                     fmt::format(R"({{"includes": [{{"path": "{}", "name": "robot", "position": [0, 0, {}]}}],
                                    "tsd": {{"name": "{}_dropped", "hierarchy": {{"geoms": [
                                      {{"name": "ground", "shape": "InfinitePlane"}}]}}}}}})",
                                 file.string(), *height, robot.name));
}

/// The velocity DOFs of the robot's own joints (hinges and slides), not of
/// its floating base.
std::vector<std::uint64_t> joint_dofs(const rararerud_core::model::Model& model) {
    namespace joint = rararerud_core::model::joint;
    std::vector<std::uint64_t> dofs;
    for (const auto& j : model.components().get<rararerud_core::model::scene::LowPhyScene>().joints.joints) {
        if (j.kind == joint::kHinge || j.kind == joint::kSlide) dofs.push_back(j.dof_vel_index);
    }
    return dofs;
}

/// Loads `robot` (dropped from `height` when given) and steps it `kSteps`
/// steps at its own time step.
JointSpeeds run(const Robot& robot, std::optional<float> height, const testing::ScratchDirectory& dir) {
    rararerud_core::model::Model model;
    EXPECT_EQ(testing::error_of([&] { model = SceneLoaderFromFile{scene_of(robot, height, dir)}.try_load(); }), "loaded");
    const float dt = model.components().get<rararerud_core::model::options::Options>().timestep;
    const std::vector<std::uint64_t> dofs = joint_dofs(model);
    EXPECT_FALSE(dofs.empty());
    auto state = rararerud_hl::data::make_data(model);
    const int early_steps = int(std::lround(0.5f / dt));
    const int last_steps = int(std::lround(0.2f / dt));
    JointSpeeds speeds;
    for (int n = 0; n < kSteps; ++n) {
        EXPECT_NO_THROW(simulator::step(model, state)) << "step " << n;
        const auto& vel = state.components.get<DofKinematics>().vel;
        float fastest = 0.0f;
        for (std::uint64_t d : dofs) fastest = std::max(fastest, std::abs(vel.at(d)));
        if (n < early_steps) speeds.early = std::max(speeds.early, fastest);
        if (n >= kSteps - last_steps) speeds.at_rest = std::max(speeds.at_rest, fastest);
    }
    std::printf("%s%s: dt %g s, largest joint speed %.4g rad/s in the first 0.5 s, %.4g rad/s over the last 0.2 s\n",
                robot.name, height ? fmt::format(" dropped from {} m", *height).c_str() : "", double(dt),
                double(speeds.early), double(speeds.at_rest));
    return speeds;
}

TEST(RealRobots, EachLoadsStepsAtItsOwnTimeStepAndAFloatingOneComesToRest) {
    ASSERT_TRUE(fs::exists(kRobots)) << kRobots;
    testing::ScratchDirectory dir;
    for (const Robot& robot : kRobotFiles) {
        SCOPED_TRACE(robot.name);
        std::vector<std::optional<float>> heights{std::nullopt};
        if (robot.drop_height) {
            heights.clear();
            for (const float raise : kDropRaises) heights.push_back(*robot.drop_height + raise);
        }
        int rested = 0;
        for (const std::optional<float> height : heights) {
            const JointSpeeds speeds = run(robot, height, dir);
            // An overlap at the authored pose is pushed out, not kicked out.
            EXPECT_LT(speeds.early, kJointSpeedBound);
            EXPECT_LT(speeds.at_rest, kJointSpeedBound);
            if (speeds.at_rest < 0.05f) ++rested;
        }
        if (robot.drop_height) {
            EXPECT_GE(2 * rested, int(heights.size())) << rested << " of " << heights.size() << " drops came to rest";
        }
    }
}

}  // namespace
}  // namespace rararerud::loader

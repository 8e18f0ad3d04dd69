// A passive robot whose light fingers touch each other and their palm,
// dropped on a plane at the URDF default step: the impact turns a finger at
// hundreds of rad/s, a large part of a radian per step, and the step must
// still give it no energy. Before the free flow 8 of these 12 drops failed a
// step, a finger DOF at up to 1.6e9 rad/s; now none does, T + V never stands
// above its start, and no DOF passes 510 rad/s.

#include "support.hpp"

#include <test_support/light_fingers_robot.hpp>

#include <rararerud/loader.hpp>
#include <rararerud_hl/data.hpp>

#include <gtest/gtest.h>

namespace rararerud::loader {
namespace {

namespace fs = std::filesystem;
namespace fingers = test_support::light_fingers;

TEST(LightFingersDrop, APassiveRobotNeverStandsAboveTheEnergyItWasDroppedWith) {
    constexpr int kDrops = 12;
    // Gravity's work is in V; what a step may add is the solver's tolerance.
    constexpr double kTolerance = 0.05;
    testing::ScratchDirectory dir;
    const fs::path robot = dir.write("hands.urdf", fingers::robot_urdf());
    for (int k = 0; k < kDrops; ++k) {
        const fingers::Drop drop = fingers::drop(k, kDrops);
        const fs::path scene = dir.write("drop.json", fingers::drop_scene(robot, drop));
        const auto model = SceneLoaderFromTsd{TsdLoaderFromFile{scene}.try_load()}.try_load();
        auto state = rararerud_hl::data::make_data(model);
        fingers::roll_torso(model, state, drop);
        const fingers::DropOutcome out = fingers::run_drop(model, state, 3.0f, kTolerance);
        EXPECT_FALSE(out.failed.has_value()) << "drop " << k << " failed at step " << out.failed.value_or(-1);
        EXPECT_LE(out.above_start, kTolerance) << "drop " << k;
        EXPECT_LT(out.fastest, 1000.0f) << "drop " << k;
    }
}

}  // namespace
}  // namespace rararerud::loader

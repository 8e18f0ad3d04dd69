// A passive robot whose light fingers touch each other and their palm,
// dropped on a ground plane (test_support/light_fingers_robot.hpp). Twelve
// drops with the fingertips 0.5 to 0.8 m up, turned 2πk/12 and rolled by up
// to 0.3 rad, 3 s at the URDF default step (10 ms). Nothing but gravity
// does work on it, so its kinetic and gravitational energy should only fall.
// Prints per drop the step that failed (if one did), the most T + V grew in
// one step, the steps in which it grew by more than 0.05 J, the most it stood
// above its start, the kinetic energy at the end and the fastest DOF over the
// run and its last second. Not a timed benchmark: a table of outcomes, run
// by hand.

#include <rararerud/loader.hpp>
#include <rararerud_hl/data.hpp>
#include <test_support/light_fingers_robot.hpp>

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace fingers = test_support::light_fingers;

constexpr int kDrops = 12;
constexpr double kNoticedGain = 0.05;

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / fmt::format("light-fingers-drop-table-{}", ::getpid());
    fs::create_directories(dir);
    const fs::path robot = dir / "hands.urdf";
    std::ofstream(robot) << fingers::robot_urdf();
    std::printf("drop  height  failed at step  most gain (J)  steps > %.2f J  above start (J)  T at end (J)  "
                "fastest DOF (rad/s)  in the last second\n",
                kNoticedGain);
    for (int k = 0; k < kDrops; ++k) {
        const fingers::Drop drop = fingers::drop(k, kDrops);
        const fs::path scene = dir / fmt::format("drop{}.json", k);
        std::ofstream(scene) << fingers::drop_scene(robot, drop);
        const auto model =
            rararerud::loader::SceneLoaderFromTsd{rararerud::loader::TsdLoaderFromFile{scene}.try_load()}.try_load();
        auto state = rararerud_hl::data::make_data(model);
        fingers::roll_torso(model, state, drop);
        const fingers::DropOutcome out = fingers::run_drop(model, state, 3.0f, kNoticedGain);
        std::printf("%4d  %6.2f  %14s  %13.3g  %14d  %15.3g  %12.3g  %19.3g  %18.3g\n", k, double(drop.height),
                    out.failed ? std::to_string(*out.failed).c_str() : "-", out.most_gain, out.noticed,
                    out.above_start, out.kinetic_at_end, double(out.fastest), double(out.fastest_last_second));
    }
    fs::remove_all(dir);
}

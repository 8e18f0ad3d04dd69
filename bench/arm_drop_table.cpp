// The floating arms of the shared robot data dropped on a ground plane: each
// arm 48 times, 5 to 12 cm above its authored base height and turned about
// the vertical by 2πk/48, stepped 3 s at its file's time step under PGS and
// under Newton (or as many seconds as asked). A drop rests when every joint
// stays below 0.5 rad/s over the last 0.2 s. Prints per arm and solver the
// drops that rest and the worst and median joint speed over the last 0.2 s,
// then the drops that rest when the floating base's turning counts too.
// Not a timed benchmark: a table of outcomes, run by hand
// (`arm_drop_table [robot data folder] [seconds]`).

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/joint.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/data.hpp>
#include <test_support/robot_on_a_plane.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using rararerud_core::data::kinematics::DofKinematics;
using tarquen_scene_descriptor::physics::SolverType;

constexpr float kSeconds = 3.0f, kLastSeconds = 0.2f;
constexpr float kAtRest = 0.5f;

struct Arm {
    const char* name;
    const char* file;
};

constexpr Arm kArms[] = {
    {"panda", "panda_description/urdf/panda.urdf"},
    {"panda_collision", "panda_description/urdf/panda_collision.urdf"},
    {"bravo7_gripper", "bravo7_description/urdf/bravo7_gripper.urdf"},
    {"bravo7_no_ee", "bravo7_description/urdf/bravo7_no_ee.urdf"},
    {"finger_edu", "finger_edu_description/robots/finger_edu.urdf"},
};

/// A scene that includes `file` `height` above a ground plane, turned by `yaw`.
fs::path drop_scene(const fs::path& file, float height, float yaw, const fs::path& dir) {
    const fs::path scene = dir / "drop.json";
    std::ofstream(scene) << test_support::robot_on_a_plane_scene(file, height, yaw, "dropped");
    return scene;
}

/// The fastest any hinge or slide turns over the last `kLastSeconds`, and
/// the fastest the floating base turns about any of its axes.
struct SpeedsAtTheEnd {
    float joints = 0.0f;
    float base = 0.0f;
};

SpeedsAtTheEnd speeds_at_the_end(const fs::path& scene, SolverType solver, float seconds) {
    auto world = rararerud::loader::TsdLoaderFromFile{scene}.try_load();
    world.simulate_option.solver_type = solver;
    const auto model = rararerud::loader::SceneLoaderFromTsd{std::move(world)}.try_load();
    const std::vector<std::uint64_t> dofs = test_support::joint_dofs(model);
    std::vector<std::uint64_t> base_dofs;
    for (const auto& j : model.components().get<rararerud_core::model::scene::LowPhyScene>().joints.joints) {
        if (j.kind != rararerud_core::model::joint::kBall) continue;
        for (std::uint64_t k = 0; k < j.num_dof(); ++k) base_dofs.push_back(j.dof_vel_index + k);
    }
    const float dt = model.components().get<rararerud_core::model::options::Options>().timestep;
    const int steps = int(std::lround(seconds / dt)), last = int(std::lround(kLastSeconds / dt));
    auto state = rararerud_hl::data::make_data(model);
    SpeedsAtTheEnd fastest;
    for (int n = 0; n < steps; ++n) {
        rararerud::simulator::step(model, state);
        if (n < steps - last) continue;
        const auto& vel = state.components.get<DofKinematics>().vel;
        for (const std::uint64_t d : dofs) fastest.joints = std::max(fastest.joints, std::abs(vel.at(d)));
        for (const std::uint64_t d : base_dofs) fastest.base = std::max(fastest.base, std::abs(vel.at(d)));
    }
    return fastest;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path robots = fs::path(argc > 1 ? argv[1] : "/work/shared/data/robots") / "robots";
    char* end = nullptr;
    const float seconds = argc > 2 ? std::strtof(argv[2], &end) : kSeconds;
    if ((argc > 2 && *end != '\0') || !(seconds > kLastSeconds)) {
        std::fprintf(stderr, "seconds must be a number above %g, got `%s`\n", double(kLastSeconds), argv[2]);
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / fmt::format("arm-drop-table-{}", ::getpid());
    fs::create_directories(dir);
    std::printf("| robot | PGS rests | Newton rests | PGS, base too | Newton, base too |\n|---|---|---|---|---|\n");
    for (const Arm& arm : kArms) {
        std::string row = fmt::format("| {} |", arm.name), with_base;
        for (const SolverType solver : {SolverType::PGS, SolverType::Newton}) {
            std::vector<float> speeds;
            int rest_with_base = 0;
            for (int k = 0; k < test_support::kArmDrops; ++k) {
                const test_support::ArmDrop drop = test_support::arm_drop(k);
                const SpeedsAtTheEnd s =
                    speeds_at_the_end(drop_scene(robots / arm.file, drop.height, drop.yaw, dir), solver, seconds);
                speeds.push_back(s.joints);
                if (std::max(s.joints, s.base) < kAtRest) ++rest_with_base;
            }
            const auto rests = std::count_if(speeds.begin(), speeds.end(), [](float s) { return s < kAtRest; });
            std::sort(speeds.begin(), speeds.end());
            row += fmt::format(" {} ({:.3g} / {:.3g}) |", rests, speeds.back(), speeds[speeds.size() / 2]);
            with_base += fmt::format(" {} |", rest_with_base);
        }
        row += with_base;
        std::printf("%s\n", row.c_str());
        std::fflush(stdout);
    }
    fs::remove_all(dir);
}

// One step of the light-fingered robot (test_support/light_fingers_robot.hpp)
// high above its plane, every joint of it turning at ±rate/10 rad/s: from 15
// rad/s on at 10 ms its fingers turn 0.15 rad or more in the step, so the
// step drifts them along the free flow in substeps; below that it is the
// plain step. Each iteration starts from the same positions and velocities.
// Reports the thread's CPU microseconds per step and the allocations of a
// warmed-up step.

#include "support/allocation_counter.hpp"
#include "support/cpu_time.hpp"

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_hl/data.hpp>
#include <test_support/light_fingers_robot.hpp>

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace fingers = test_support::light_fingers;
using rararerud_core::data::kinematics::DofKinematics;

const rararerud_core::model::Model& robot_far_above_its_plane() {
    static const rararerud_core::model::Model model = [] {
        const fs::path dir = fs::temp_directory_path() / fmt::format("free-flow-bench-{}", ::getpid());
        fs::create_directories(dir);
        std::ofstream(dir / "hands.urdf") << fingers::robot_urdf();
        std::ofstream(dir / "scene.json") << fingers::drop_scene(dir / "hands.urdf", {100.0f, 0.0f, 0.0f});
        auto loaded =
            rararerud::loader::SceneLoaderFromTsd{rararerud::loader::TsdLoaderFromFile{dir / "scene.json"}.try_load()}
                .try_load();
        fs::remove_all(dir);
        return loaded;
    }();
    return model;
}

void BM_LightFingersStep(benchmark::State& state) {
    const auto& model = robot_far_above_its_plane();
    auto data = rararerud_hl::data::make_data(model);
    const float rate = float(state.range(0)) / 10.0f;
    {
        auto& dofs = data.components.get_mut<DofKinematics>();
        for (const std::uint64_t d : test_support::joint_dofs(model)) dofs.vel.at(d) = d % 2 == 0 ? rate : -rate;
    }
    const DofKinematics start = data.components.get<DofKinematics>();
    const auto step = [&] {
        auto& dofs = data.components.get_mut<DofKinematics>();
        dofs.pos = start.pos;
        dofs.vel = start.vel;
        rararerud::simulator::step(model, data);
    };
    for (int n = 0; n < 10; ++n) step();
    bench::report_allocations(state, step);
    const std::int64_t cpu_start = bench::thread_cpu_ns();
    for (auto _ : state) step();
    state.counters["cpu_us_per_step"] =
        1e-3 * static_cast<double>(bench::thread_cpu_ns() - cpu_start) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LightFingersStep)->Arg(10)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

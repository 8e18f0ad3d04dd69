// Opening an articulated robot of 30, 100 and 300 links from USDA, as one flat
// layer and as a composed set (sublayer, reference, variant set, payload),
// and from USDC as one flat crate layer, traversal included; then the world transforms of all its prims. The
// counters give the time per link, which stays flat when growth is linear.

#include "allocation_counter.hpp"
#include "fixtures/robot_usda.hpp"
#include "support/crate_writer.hpp"
#include "tarquen_usd_scene/stage.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

/// Writes the robot of `links` links once per process and returns its directory.
fs::path robot_directory(int links) {
    const auto dir = fs::temp_directory_path() / ("usd-stage-bench-" + std::to_string(::getpid())) / std::to_string(links);
    if (!fs::exists(dir)) {
        fs::create_directories(dir);
        const auto layers = usd_fixtures::robot_usda(links);
        std::ofstream(dir / "robot_flat.usda") << layers.flat;
        std::ofstream(dir / "robot_flat.usdc", std::ios::binary) << usd_fixtures::usda_to_usdc(layers.flat);
        for (const auto& [name, text] : layers.composed) std::ofstream(dir / name) << text;
    }
    return dir;
}

void per_link(benchmark::State& state, int links) {
    state.counters["per_link"] = benchmark::Counter(
        static_cast<double>(links), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void open_stage(benchmark::State& state, const char* file) {
    const int links = static_cast<int>(state.range(0));
    const auto path = robot_directory(links) / file;
    for (auto _ : state) benchmark::DoNotOptimize(tarquen_usd_scene::UsdStage::open(path));
    per_link(state, links);
    bench::report_allocations(state, [&] { tarquen_usd_scene::UsdStage::open(path); });
}

void BM_OpenFlatRobot(benchmark::State& state) { open_stage(state, "robot_flat.usda"); }
void BM_OpenComposedRobot(benchmark::State& state) { open_stage(state, "robot.usda"); }
void BM_OpenFlatRobotUsdc(benchmark::State& state) { open_stage(state, "robot_flat.usdc"); }

void BM_WorldTransformsOfAllPrims(benchmark::State& state) {
    const int links = static_cast<int>(state.range(0));
    const auto path = robot_directory(links) / "robot.usda";
    auto all_world_transforms = [](const tarquen_usd_scene::UsdStage& stage) {
        for (const auto& prim : stage.prims()) benchmark::DoNotOptimize(stage.world_transform(prim));
    };
    for (auto _ : state) {
        state.PauseTiming();
        const auto stage = tarquen_usd_scene::UsdStage::open(path);  // empty caches each time
        state.ResumeTiming();
        all_world_transforms(stage);
    }
    per_link(state, links);
    const auto stage = tarquen_usd_scene::UsdStage::open(path);
    bench::report_allocations(state, [&] { all_world_transforms(stage); });
}

BENCHMARK(BM_OpenFlatRobot)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenComposedRobot)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenFlatRobotUsdc)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldTransformsOfAllPrims)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

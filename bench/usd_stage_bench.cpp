// Opening an articulated robot of 30, 100 and 300 links from USDA, as one flat
// layer and as a composed set (sublayer, reference, variant set, payload),
// and from USDC as one flat crate layer, traversal included; the
// conversion's schema reads of every prim on the opened stage; then the world transforms of all its prims. The
// counters give the time per link, which stays flat when growth is linear.

#include "allocation_counter.hpp"
#include "conversion_reads.hpp"
#include "tarquen_usd_scene/stage.hpp"
#include "usd_robot.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void open_stage(benchmark::State& state, const char* file) {
    const int links = static_cast<int>(state.range(0));
    const auto path = bench::usd_robot_directory(links) / file;
    for (auto _ : state) benchmark::DoNotOptimize(tarquen_usd_scene::UsdStage::open(path));
    bench::per_link(state, links);
    bench::report_allocations(state, [&] { tarquen_usd_scene::UsdStage::open(path); });
}

void BM_OpenFlatRobot(benchmark::State& state) { open_stage(state, "robot_flat.usda"); }
void BM_OpenComposedRobot(benchmark::State& state) { open_stage(state, "robot.usda"); }
void BM_OpenFlatRobotUsdc(benchmark::State& state) { open_stage(state, "robot_flat.usdc"); }

void BM_WorldTransformsOfAllPrims(benchmark::State& state) {
    const int links = static_cast<int>(state.range(0));
    const auto path = bench::usd_robot_directory(links) / "robot.usda";
    auto all_world_transforms = [](const tarquen_usd_scene::UsdStage& stage) {
        for (const auto& prim : stage.prims()) benchmark::DoNotOptimize(stage.world_transform(prim));
    };
    for (auto _ : state) {
        state.PauseTiming();
        const auto stage = tarquen_usd_scene::UsdStage::open(path);  // empty caches each time
        state.ResumeTiming();
        all_world_transforms(stage);
    }
    bench::per_link(state, links);
    const auto stage = tarquen_usd_scene::UsdStage::open(path);
    bench::report_allocations(state, [&] { all_world_transforms(stage); });
}

void BM_SchemaReadsOfAllPrims(benchmark::State& state) {
    const int links = static_cast<int>(state.range(0));
    const auto stage = tarquen_usd_scene::UsdStage::open(bench::usd_robot_directory(links) / "robot.usda");
    for (auto _ : state) benchmark::DoNotOptimize(tarquen_usd_scene::testing::read_all(stage));
    bench::per_link(state, links);
}

BENCHMARK(BM_OpenFlatRobot)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenComposedRobot)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenFlatRobotUsdc)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldTransformsOfAllPrims)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SchemaReadsOfAllPrims)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

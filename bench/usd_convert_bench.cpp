// Converting an articulated robot of 30, 100 and 300 links: `compile_file`
// end to end from USDA and from USDC, and the conversion alone on a stage
// already opened, and the conversion rules alone on a scene held in memory. The per-link counter stays flat when growth is linear.

#include "memory_usd_scene.hpp"
#include "usd_robot.hpp"
#include "usd2tsd/convert.hpp"

#include <benchmark/benchmark.h>


namespace {

void compile(benchmark::State& state, const char* file) {
    const int links = static_cast<int>(state.range(0));
    const auto path = bench::usd_robot_directory(links) / file;
    for (auto _ : state) benchmark::DoNotOptimize(usd2tsd::convert::compile_file(path));
    bench::per_link(state, links);
}

void BM_CompileUsda(benchmark::State& state) { compile(state, "robot_flat.usda"); }
void BM_CompileUsdc(benchmark::State& state) { compile(state, "robot_flat.usdc"); }

void BM_ConvertOpenedStage(benchmark::State& state) {
    const int links = static_cast<int>(state.range(0));
    const usd2tsd::StageSceneSource source(tarquen_usd_scene::UsdStage::open(bench::usd_robot_directory(links) / "robot_flat.usda"));
    for (auto _ : state) benchmark::DoNotOptimize(usd2tsd::convert::convert(source, "robot_flat.usda"));
    bench::per_link(state, links);
}

void BM_ConvertMemoryScene(benchmark::State& state) {
    const int links = static_cast<int>(state.range(0));
    usd2tsd::testing::MemoryUsdScene scene;
    scene.body("/Robot/Link_0");
    for (int i = 1; i < links; ++i) {
        const std::string link = "/Robot/Link_" + std::to_string(i);
        scene.body(link, Eigen::Vector3d(0.5 * i, 0, 0));
        auto& joint = scene.joint("/Robot/Joint_" + std::to_string(i), tarquen_usd_scene::joint_kind::Revolute{},
                                  "/Robot/Link_" + std::to_string(i - 1), link);
        joint.lower_limit = -90.0;
        joint.upper_limit = 90.0;
        joint.drives.push_back({"angular", "force", std::nullopt, std::nullopt, std::nullopt, 5.0, 100.0});
    }
    for (auto _ : state) benchmark::DoNotOptimize(usd2tsd::convert::convert(scene, "robot.usda"));
    bench::per_link(state, links);
}

BENCHMARK(BM_CompileUsda)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileUsdc)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertOpenedStage)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertMemoryScene)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

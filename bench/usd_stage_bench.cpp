// Opening an articulated robot of 30, 100 and 300 links from USDA, as one flat
// layer and as a composed set (sublayer, reference, variant set, payload),
// and from USDC as one flat crate layer, traversal included; the
// conversion's schema reads of every prim on the opened stage; then the world transforms of all its prims. The
// counters give the time per link, which stays flat when growth is linear.
// Last, refusing chains of prims nested far past the bound, as text and as a
// crate file: the time and the heap it takes.

#include "allocation_counter.hpp"
#include "test_support/usd/conversion_reads.hpp"
#include "test_support/usd/prim_chain.hpp"
#include "tarquen_usd_scene/stage.hpp"
#include "usd_reader/error.hpp"
#include "usd_reader/stage.hpp"
#include "usd_robot.hpp"

#include <benchmark/benchmark.h>

#include <memory>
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

void refuse_deep_chain(benchmark::State& state, bool crate) {
    const auto depth = static_cast<std::size_t>(state.range(0));
    const std::string name = crate ? "/mem/deep.usdc" : "/mem/deep.usda";
    const std::string bytes = crate ? usd_fixtures::write_crate(usd_fixtures::chain_layer(depth))
                                    : "#usda 1.0\n" + usd_fixtures::chain_text(depth);
    auto resolver = std::make_shared<usd_reader::MemoryResolver>();
    resolver->add(name, bytes);
    const auto refuse = [&] {
        try {
            usd_reader::Stage::open(name, resolver);
            state.SkipWithError("the chain opened");
        } catch (const usd_reader::ReaderError&) {
        }
    };
    const std::size_t before = bench::reset_peak_heap_bytes();
    refuse();
    state.counters["peak_heap_MiB"] = static_cast<double>(bench::peak_heap_bytes() - before) / (1 << 20);
    state.counters["file_MiB"] = static_cast<double>(bytes.size()) / (1 << 20);
    for (auto _ : state) refuse();
}

void BM_RefuseDeepTextChain(benchmark::State& state) { refuse_deep_chain(state, false); }
void BM_RefuseDeepCrateChain(benchmark::State& state) { refuse_deep_chain(state, true); }

BENCHMARK(BM_OpenFlatRobot)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenComposedRobot)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenFlatRobotUsdc)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldTransformsOfAllPrims)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SchemaReadsOfAllPrims)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefuseDeepTextChain)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseDeepCrateChain)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

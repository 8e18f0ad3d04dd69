// The C++ side of the Python stepping benchmark: a batch of worlds of one
// scene file stepped on the shared pool without the Python binding, through
// the core's batch step, through the step driver the binding calls, and
// through the binding's fork-join runtime itself.
// Usage: python_step_baseline <scene file> [benchmark flags]

#include "allocation_counter.hpp"

#include "rararerud_py/parallel/fork_join.hpp"
#include "rararerud_py/parallel/world_view.hpp"

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>
#include <rararerud_core/step/step_batch.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/pipeline.hpp>
#include <rararerud_per_world_kernels/step_kernels.hpp>
#include <vorrik_utils/mem/object.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

constexpr std::size_t kWorlds = 4096;

std::filesystem::path scene_path;

const rararerud_core::model::Model& model() {
    static const rararerud_core::model::Model loaded = rararerud::loader::SceneLoaderFromFile{scene_path}.try_load();
    return loaded;
}

std::vector<rararerud_core::data::InstanceState> worlds(std::size_t count) {
    return std::vector<rararerud_core::data::InstanceState>(count, rararerud_hl::data::make_data(model()));
}

/// One task per pool thread, as the binding's split gives.
std::size_t grain(std::size_t count) {
    const std::size_t threads = vorrik_utils::thread_pool::native::thread_pool().num_threads();
    return (count + threads - 1) / threads;
}

void BM_CoreBatchStep(benchmark::State& state) {
    auto batch = worlds(kWorlds);
    const auto& graph = model().components().get<rararerud_hl::pipeline::Pipelines>().step;
    for (auto _ : state) rararerud_core::step::step_batch(graph, model(), batch, grain(kWorlds));
    state.SetItemsProcessed(state.iterations() * kWorlds);
}
BENCHMARK(BM_CoreBatchStep)->Unit(benchmark::kMillisecond)->UseRealTime();

/// One step per world through the step driver, as `model.step` does.
void BM_DriverBatchStep(benchmark::State& state) {
    auto batch = worlds(kWorlds);
    for (auto _ : state) {
        vorrik_utils::thread_pool::parallel_for(0, kWorlds, grain(kWorlds), [&](std::size_t first, std::size_t last) {
            for (std::size_t w = first; w < last; ++w) rararerud::simulator::step(model(), batch[w]);
        });
    }
    state.SetItemsProcessed(state.iterations() * kWorlds);
}
BENCHMARK(BM_DriverBatchStep)->Unit(benchmark::kMillisecond)->UseRealTime();

/// `n` steps per world through the step driver with one scratch per task,
/// as `model.step_n` does.
void BM_DriverBatchStepN(benchmark::State& state) {
    auto batch = worlds(kWorlds);
    const auto n = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        vorrik_utils::thread_pool::parallel_for(0, kWorlds, grain(kWorlds), [&](std::size_t first, std::size_t last) {
            auto scratch = rararerud_core::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model());
            for (std::size_t w = first; w < last; ++w) {
                for (std::uint32_t i = 0; i < n; ++i) rararerud::simulator::step_with(model(), batch[w], *scratch);
            }
        });
    }
    state.SetItemsProcessed(state.iterations() * kWorlds * n);
}
BENCHMARK(BM_DriverBatchStepN)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The binding's own road without Python: the fork-join runtime with the
/// step kernels over the whole batch; a warmed-up call allocates nothing.
void BM_ForkJoinStep(benchmark::State& state) {
    auto batch = worlds(kWorlds);
    const auto view = rararerud_py::parallel::WorldView<rararerud_core::data::InstanceState>::run(batch, 0, kWorlds);
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const auto run = [&] {
        if (n == 1) rararerud_py::parallel::parallel_for(rararerud_py::kernels::StepKernel{model()}, view);
        else rararerud_py::parallel::parallel_for(rararerud_py::kernels::StepNKernel{model(), n}, view);
    };
    for (auto _ : state) run();
    state.SetItemsProcessed(state.iterations() * kWorlds * std::max<std::uint32_t>(n, 1));
    state.counters["allocs_per_call"] = static_cast<double>(bench::count_allocations_on_every_thread(run));
}
BENCHMARK(BM_ForkJoinStep)->Arg(1)->Arg(10)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DriverOneWorld(benchmark::State& state) {
    auto world = rararerud_hl::data::make_data(model());
    for (auto _ : state) rararerud::simulator::step(model(), world);
    bench::report_allocations(state, [&] { rararerud::simulator::step(model(), world); });
}
BENCHMARK(BM_DriverOneWorld);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <scene file> [benchmark flags]\n", argv[0]);
        return 2;
    }
    scene_path = argv[1];
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

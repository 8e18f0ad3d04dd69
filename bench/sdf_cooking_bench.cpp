// SDF octree cooking of a 10,000-triangle sphere at depth 6: one mesh on one
// thread, and one mesh per worker of the shared pool at once.

#include "test_support/distance_meshes.hpp"

#include <rararerud_sdf_cooking/builder.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <benchmark/benchmark.h>

namespace {

namespace assets = tarquen_scene_descriptor::assets;
using rararerud_sdf_cooking::builder::build_sdf_octree_data;

const assets::MeshData& sphere_10k() {
    static const assets::MeshData mesh = rararerud_sdf_cooking::test::sphere_mesh(1.0f, 100, 51);
    return mesh;
}

void BM_SdfCookDepth6OneThread(benchmark::State& state) {
    std::size_t leaves = 0;
    for (auto _ : state) leaves = build_sdf_octree_data(sphere_10k(), std::nullopt).octree.leaves().size();
    state.counters["triangles"] = static_cast<double>(sphere_10k().triangles->size());
    state.counters["leaves"] = static_cast<double>(leaves);
}
BENCHMARK(BM_SdfCookDepth6OneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// Independent meshes cook on separate workers; the counter is meshes per second.
void BM_SdfCookDepth6AllCores(benchmark::State& state) {
    namespace tp = vorrik_utils::thread_pool;
    const std::size_t meshes = tp::native::thread_pool().num_threads();
    for (auto _ : state) {
        tp::parallel_for(0, meshes, 1, [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                benchmark::DoNotOptimize(build_sdf_octree_data(sphere_10k(), std::nullopt));
            }
        });
    }
    state.counters["workers"] = static_cast<double>(meshes);
    state.counters["meshes_per_second"] =
        benchmark::Counter(static_cast<double>(meshes * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SdfCookDepth6AllCores)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

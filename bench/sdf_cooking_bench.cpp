// SDF octree cooking of a 10,000-triangle sphere at depth 6: one mesh on one
// thread, and one mesh per worker of the shared pool at once.

#include <rararerud_sdf_cooking/builder.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

namespace cc = common_compiler;
using rararerud_sdf_cooking::builder::build_sdf_octree_data;

// A latitude-longitude sphere of radius 1: 2 · slices · (stacks - 1) triangles.
cc::MeshData sphere(std::uint32_t slices, std::uint32_t stacks) {
    cc::MeshData mesh;
    mesh.vertices.emplace_back(0.0f, 0.0f, 1.0f);
    for (std::uint32_t i = 1; i < stacks; ++i) {
        for (std::uint32_t j = 0; j < slices; ++j) {
            const double theta = std::numbers::pi * i / stacks, phi = 2.0 * std::numbers::pi * j / slices;
            mesh.vertices.emplace_back(float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)),
                                       float(std::cos(theta)));
        }
    }
    const auto bottom = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.emplace_back(0.0f, 0.0f, -1.0f);
    const auto ring = [&](std::uint32_t i, std::uint32_t j) { return 1 + (i - 1) * slices + j % slices; };
    std::vector<cc::Triangle> triangles;
    for (std::uint32_t j = 0; j < slices; ++j) {
        triangles.push_back({0, ring(1, j), ring(1, j + 1)});
        triangles.push_back({bottom, ring(stacks - 1, j + 1), ring(stacks - 1, j)});
        for (std::uint32_t i = 1; i + 1 < stacks; ++i) {
            triangles.push_back({ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)});
            triangles.push_back({ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)});
        }
    }
    mesh.triangles = std::move(triangles);
    return mesh;
}

const cc::MeshData& sphere_10k() {
    static const cc::MeshData mesh = sphere(100, 51);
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

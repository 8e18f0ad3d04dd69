// Convex hull construction of uniform random clouds in a cube, through the
// mesh front end (widening, de-duplication, quickhull, triangulation).

#include <phys_geom/convex_hull.hpp>

#include <benchmark/benchmark.h>

#include <random>
#include <span>
#include <vector>

namespace {

// The fixed seed gives the same cloud for the same count, so runs with one standard library time
// the same hull.
std::vector<Eigen::Vector3f> random_cloud(std::size_t count) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::vector<Eigen::Vector3f> points(count);
    for (Eigen::Vector3f& p : points) p = {coordinate(rng), coordinate(rng), coordinate(rng)};
    return points;
}

// The cloud is made once before the loop; each iteration builds a fresh hull and also pays for
// freeing it, since the result dies at the end of the loop body.
void BM_BuildConvexMesh(benchmark::State& state) {
    const std::vector<Eigen::Vector3f> points = random_cloud(static_cast<std::size_t>(state.range(0)));
    std::size_t triangles = 0;
    for (auto _ : state) {
        const auto result = phys_geom::convex_hull::build_convex_mesh(std::span<const Eigen::Vector3f>(points), false);
        triangles = result.mesh.indices.size() / 3;
        benchmark::DoNotOptimize(result.mesh.indices.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    // Items are input points, so the rate compares the 1,000 and 100,000 point clouds per point.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_BuildConvexMesh)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

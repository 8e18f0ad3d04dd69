// Convex decomposition at the bake's settings on one thread: time, part
// count, the concavity reached and the parts' volume over the
// solid's, for the table of test shapes and a 20,000-triangle ring.

#include "test_support/solid_meshes.hpp"

#include <rararerud_coacd/bake/decomposer.hpp>
#include <rararerud_coacd/concavity.hpp>

#include <benchmark/benchmark.h>

namespace {

namespace t = rararerud_coacd::testing;

// Sums the signed volumes of the tetrahedra that each triangle spans with the origin. Parts of
// those tetrahedra outside the solid cancel, which holds only for closed parts with outward
// winding. Volume shared by overlapping parts counts once per part, and a result without parts
// gives 0.
double parts_volume(const rararerud_coacd::DecomposeResult& result) {
    double six = 0.0;
    for (const auto& part : result.parts) {
        for (const auto& tri : part.triangles) {
            const auto v = [&](int k) {
                const auto& p = part.vertices[tri[k]];
                return Eigen::Vector3d(p[0], p[1], p[2]);
            };
            // The triple product is six times a tetrahedron's volume: corners (1,0,0), (0,1,0),
            // (0,0,1) give 1, hence 1/6 after the division below.
            six += v(0).dot(v(1).cross(v(2)));
        }
    }
    return six / 6.0;
}

void run(benchmark::State& state, const t::TableShape& shape) {
    const rararerud_coacd::CoACDConfig config = rararerud_coacd::bake::bake_config(0.1, 64);
    rararerud_coacd::DecomposeResult result;
    for (auto _ : state) result = rararerud_coacd::decompose_convex(shape.mesh, config);
    state.counters["parts"] = static_cast<double>(result.part_count);
    state.counters["triangles"] = static_cast<double>(shape.mesh.triangles->size());
    // Measured after the timed loop, so its cost stays out of the reported time.
    state.counters["concavity"] = rararerud_coacd::concavity_reached(shape.mesh, result.parts, config.real_metric);
    state.counters["volume_ratio"] = parts_volume(result) / shape.volume;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<t::TableShape> shapes = t::shape_table();
    const auto big_torus = t::torus(1.0f, 0.3f, 200, 50);
    shapes.push_back({"torus_20000", big_torus, t::signed_volume(big_torus)});
    for (const t::TableShape& shape : shapes) {
        // The lambda keeps a reference into `shapes`, so the vector must be complete before this
        // loop (a later push_back could move its elements) and must outlive the benchmark run
        // below.
        benchmark::RegisterBenchmark(("BM_Decompose/" + shape.name).c_str(),
                                     [&shape](benchmark::State& state) { run(state, shape); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

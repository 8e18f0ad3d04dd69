// Convex decomposition at the bake's settings on one thread: time, part
// count and the concavity reached (the largest distance of a part's surface
// outside the mesh, over the mesh diagonal) for the test shapes and a
// 20,000-triangle ring.

#include "meshes.hpp"

#include <rararerud_coacd/bake/decomposer.hpp>
#include <rararerud_sdf_cooking/bvh.hpp>

#include <benchmark/benchmark.h>

namespace {

namespace t = rararerud_coacd::testing;
namespace bvh = rararerud_sdf_cooking::bvh;

double concavity_reached(const tarquen_scene_descriptor::assets::MeshData& mesh, const rararerud_coacd::DecomposeResult& result) {
    std::vector<bvh::Triangle> triangles;
    for (const auto& tri : *mesh.triangles) {
        triangles.push_back({{mesh.vertices[tri[0]], mesh.vertices[tri[1]], mesh.vertices[tri[2]]}});
    }
    const bvh::SdfBuildBvh tree(std::move(triangles));
    const double diagonal = (tree.nodes[0].max - tree.nodes[0].min).norm();
    double worst = 0.0;
    for (const auto& part : result.parts) {
        for (const auto& tri : part.triangles) {
            Eigen::Vector3d centre = Eigen::Vector3d::Zero();
            for (const std::uint32_t i : tri) {
                const Eigen::Vector3d v(part.vertices[i][0], part.vertices[i][1], part.vertices[i][2]);
                centre += v / 3.0;
                worst = std::max(worst, static_cast<double>(bvh::signed_distance_to_mesh(v.cast<float>(), tree)));
            }
            worst = std::max(worst, static_cast<double>(bvh::signed_distance_to_mesh(centre.cast<float>(), tree)));
        }
    }
    return worst / diagonal;
}

void run(benchmark::State& state, const tarquen_scene_descriptor::assets::MeshData& mesh) {
    const rararerud_coacd::CoACDConfig config = rararerud_coacd::bake::bake_config(0.1, 64);
    rararerud_coacd::DecomposeResult result;
    for (auto _ : state) result = rararerud_coacd::decompose_convex(mesh, config);
    state.counters["parts"] = static_cast<double>(result.part_count);
    state.counters["triangles"] = static_cast<double>(mesh.triangles->size());
    state.counters["concavity"] = concavity_reached(mesh, result);
}

void BM_LPrism(benchmark::State& state) { run(state, t::l_prism()); }
void BM_UPrism(benchmark::State& state) { run(state, t::u_prism()); }
void BM_Torus512(benchmark::State& state) { run(state, t::torus(1.0f, 0.3f, 32, 8)); }
void BM_Torus20000(benchmark::State& state) { run(state, t::torus(1.0f, 0.3f, 200, 50)); }

}  // namespace

BENCHMARK(BM_LPrism)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UPrism)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Torus512)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Torus20000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();

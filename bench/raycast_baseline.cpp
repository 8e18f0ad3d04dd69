// The C++ side of the Python ray-cast benchmark: the scene and the rays the
// Python bench wrote, cast closest-hit on one thread without the binding,
// one context per scan as a C++ caller would. Items are rays.
// Usage: raycast_baseline <scene file> <rays file> [benchmark flags]
// The rays file holds seven float32 values per ray: origin, unit direction,
// maximum distance.

#include "allocation_counter.hpp"

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>
#include <rararerud_broadphase/impls/model.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_raycast/raycast_low/context.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace {

namespace rl = rararerud_raycast::raycast_low;

std::filesystem::path scene_path;
std::filesystem::path rays_path;

std::vector<rl::RaycastInfo> read_rays() {
    std::ifstream file(rays_path, std::ios::binary);
    std::vector<rl::RaycastInfo> rays;
    float v[7];
    while (file.read(reinterpret_cast<char*>(v), sizeof v)) {
        rays.push_back({{Eigen::Vector3f(v[0], v[1], v[2]), Eigen::Vector3f(v[3], v[4], v[5])}, v[6], false});
    }
    return rays;
}

void BM_CastClosestOneThread(benchmark::State& state) {
    rararerud_core::model::Model model = rararerud::loader::SceneLoaderFromFile{scene_path}.try_load();
    model.components_mut().get_mut<rararerud_broadphase::impls::model::BroadPhaseModel>().report_flags.workspace = true;
    auto world = rararerud_hl::data::make_data(model);
    rararerud::simulator::step(model, world);
    const std::vector<rl::RaycastInfo> rays = read_rays();
    std::vector<std::optional<rl::RaycastResult>> hits(rays.size());
    const auto scan = [&] {
        rl::RaycastContext context(model, world);
        for (std::size_t r = 0; r < rays.size(); ++r) hits[r] = context.cast_closest(rays[r]);
    };
    scan();
    bench::report_allocations(state, scan);
    for (auto _ : state) scan();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
    std::size_t hit = 0;
    for (const auto& h : hits) hit += h.has_value();
    state.counters["hits"] = static_cast<double>(hit);
}
BENCHMARK(BM_CastClosestOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <scene file> <rays file> [benchmark flags]\n", argv[0]);
        return 2;
    }
    scene_path = argv[1];
    rays_path = argv[2];
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

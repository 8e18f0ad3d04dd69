// Loading scene files: a 30-link URDF arm (inertia, a collision capsule and
// a painted visual mesh per link, a package manifest above it) into a
// World, and a tsd scene that includes it 8 times under 8 names. Files are
// served from memory, so only reading, compiling and merging are measured.

#include "thirty_link_arm.hpp"

#include <tsd_loader/reader.hpp>
#include <urdf2tsd/load.hpp>

#include <common_compiler/memory_files.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace {

constexpr int kIncludes = 8;

common_compiler::MemoryFiles files() {
    common_compiler::MemoryFiles out;
    out.add("/ws/arm/package.xml", "<package><name>arm</name></package>");
    out.add("/ws/arm/urdf/arm.urdf", bench::thirty_link_arm());
    std::string scene = R"({"includes": [)";
    for (int i = 0; i < kIncludes; ++i) {
        scene += fmt::format(R"({}{{"path": "arm/urdf/arm.urdf", "name": "arm{}", "position": [{}, 0, 0]}})", i ? ", " : "", i, i);
    }
    out.add("/ws/scene.json", scene + R"(], "tsd": {"name": "cell"}})");
    return out;
}

std::string text(const common_compiler::MemoryFiles& source, const char* path) {
    const auto bytes = source.try_load_async(path).get();
    return std::string(bytes.begin(), bytes.end());
}

void BM_UrdfToWorld(benchmark::State& state) {
    const common_compiler::MemoryFiles source = files();
    const std::string urdf = text(source, "/ws/arm/urdf/arm.urdf");
    for (auto _ : state) {
        benchmark::DoNotOptimize(urdf2tsd::compile_from_buf_async(urdf, std::filesystem::path("/ws/arm/urdf/arm.urdf"), source));
    }
}
BENCHMARK(BM_UrdfToWorld)->Unit(benchmark::kMillisecond);

void BM_TsdWithEightUrdfIncludes(benchmark::State& state) {
    const common_compiler::MemoryFiles source = files();
    const std::string scene = text(source, "/ws/scene.json");
    for (auto _ : state) {
        auto tsdx = tsd_loader::reader::deserialize_tsdx(scene, "/ws/scene.json");
        benchmark::DoNotOptimize(tsd_loader::reader::from_raw_async(std::move(tsdx), "/ws/scene.json", source));
    }
}
BENCHMARK(BM_TsdWithEightUrdfIncludes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

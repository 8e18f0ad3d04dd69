// Loading scene files: a 30-link URDF arm (inertia, a collision capsule and
// a painted visual mesh per link, a package manifest above it) into a
// World, and a tsd scene that includes it 8 times under 8 names. Files are
// served from memory, so only reading, compiling and merging are measured.

#include <tsd_loader/reader.hpp>
#include <urdf2tsd/load.hpp>

#include <common_compiler/memory_files.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace {

constexpr int kLinks = 30;
constexpr int kIncludes = 8;

std::string arm() {
    std::string urdf = R"(<robot name="arm"><material name="paint"><color rgba="0.8 0.2 0.2 1"/></material>)";
    for (int i = 0; i < kLinks; ++i) {
        urdf += fmt::format(R"(<link name="l{0}"><inertial><origin xyz="0 0 0.1" rpy="0 0.1 0"/><mass value="1.5"/>
            <inertia ixx="0.02" ixy="0.001" ixz="0" iyy="0.02" iyz="0.002" izz="0.01"/></inertial>
          <collision><origin xyz="0 0 0.1"/><geometry><capsule radius="0.04" length="0.2"/></geometry></collision>
          <visual><geometry><mesh filename="package://arm/meshes/l{1}.stl" scale="1 1 1"/></geometry><material name="paint"/></visual></link>)",
                            i, i % 4);
        if (i > 0) {
            urdf += fmt::format(R"(<joint name="j{0}" type="revolute"><parent link="l{1}"/><child link="l{0}"/>
              <origin xyz="0 0 0.2" rpy="0 0 0.3"/><axis xyz="0 1 0"/><limit lower="-2" upper="2" effort="50" velocity="0"/>
              <dynamics damping="0.1" friction="0.01"/></joint>)",
                                i, i - 1);
        }
    }
    return urdf + "</robot>";
}

common_compiler::MemoryFiles files() {
    common_compiler::MemoryFiles out;
    out.add("/ws/arm/package.xml", "<package><name>arm</name></package>");
    out.add("/ws/arm/urdf/arm.urdf", arm());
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

// Parse plus compile of an MJCF document to a scene-descriptor world: bodies
// with a hinge, two capsules and a motor each, in one chain or a wide tree
// (every body a child of the first), and for 30 bodies the model compile too
// and the same bodies each with an inline mesh of about 1,000 triangles
// (compiled into the catalog, not cooked).

#include <mjcf2tsd/compile.hpp>
#include <rararerud_hl/compiler.hpp>

#include <common_compiler/memory_files.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace {

std::string document(int bodies, bool chain) {
    std::string tree;
    std::string closing;
    for (int i = 0; i < bodies; ++i) {
        tree += fmt::format(
            "<body name=\"b{0}\" pos=\"0 0 -0.3\"><joint name=\"j{0}\" axis=\"0 1 0\" range=\"-90 90\"/>"
            "<geom type=\"capsule\" fromto=\"0 0 0 0 0 -0.25\" size=\"0.03\"/>"
            "<geom type=\"capsule\" fromto=\"0 0 0 0.1 0 0\" size=\"0.02\"/>",
            i);
        if (chain || i == 0) {
            closing += "</body>";
        } else {
            tree += "</body>";
        }
    }
    std::string actuators;
    for (int i = 0; i < bodies; ++i) actuators += fmt::format("<motor joint=\"j{}\" gear=\"2\"/>", i);
    return "<mujoco><worldbody>" + tree + closing + "</worldbody><actuator>" + actuators + "</actuator></mujoco>";
}

/// An inline mesh asset: a wavy sheet of 23 × 23 vertices, 968 triangles.
std::string mesh_asset(int index) {
    constexpr int kSide = 23;
    std::string vertices;
    std::string faces;
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) vertices += fmt::format("{} {} {} ", c * 0.01, r * 0.01, ((r + c) % 3) * 0.002);
    }
    for (int r = 0; r + 1 < kSide; ++r) {
        for (int c = 0; c + 1 < kSide; ++c) {
            const int a = r * kSide + c;
            faces += fmt::format("{} {} {} {} {} {} ", a, a + 1, a + kSide, a + 1, a + kSide + 1, a + kSide);
        }
    }
    return fmt::format("<mesh name=\"m{}\" vertex=\"{}\" face=\"{}\"/>", index, vertices, faces);
}

/// `document` with one mesh per body, each body's first geom a mesh geom.
std::string document_with_meshes(int bodies) {
    std::string xml = document(bodies, true);
    std::string assets;
    for (int i = 0; i < bodies; ++i) {
        assets += mesh_asset(i);
        const std::string capsule = "<geom type=\"capsule\" fromto=\"0 0 0 0 0 -0.25\" size=\"0.03\"/>";
        xml.replace(xml.find(capsule), capsule.size(), fmt::format("<geom type=\"mesh\" mesh=\"m{}\"/>", i));
    }
    return "<mujoco><asset>" + assets + "</asset>" + xml.substr(std::string("<mujoco>").size());
}

void parse_and_compile(benchmark::State& state, bool chain) {
    const std::string xml = document(static_cast<int>(state.range(0)), chain);
    common_compiler::MemoryFiles files;
    for (auto _ : state) benchmark::DoNotOptimize(mjcf2tsd::compile_from_buf(xml, std::nullopt, files));
    state.counters["us_per_body"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void BM_MjcfCompileChain(benchmark::State& state) { parse_and_compile(state, true); }
void BM_MjcfCompileWide(benchmark::State& state) { parse_and_compile(state, false); }

void BM_MjcfCompileWithMeshes(benchmark::State& state) {
    const std::string xml = document_with_meshes(30);
    common_compiler::MemoryFiles files;
    for (auto _ : state) benchmark::DoNotOptimize(mjcf2tsd::compile_from_buf(xml, std::nullopt, files));
}

void BM_MjcfCompileToModel(benchmark::State& state) {
    const std::string xml = document(30, true);
    common_compiler::MemoryFiles files;
    for (auto _ : state) {
        auto world = mjcf2tsd::compile_from_buf(xml, std::nullopt, files);
        benchmark::DoNotOptimize(rararerud_hl::tsd2model::compile_loaded(world, {}, {}, {}));
    }
}

}  // namespace

// The reader refuses documents nested deeper than 1000 elements.
BENCHMARK(BM_MjcfCompileChain)->Arg(30)->Arg(100)->Arg(300)->Arg(990)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MjcfCompileWide)->Arg(30)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MjcfCompileWithMeshes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MjcfCompileToModel)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

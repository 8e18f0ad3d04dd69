// Parse plus compile of an MJCF document to a scene-descriptor world: bodies
// with a hinge, two capsules and a motor each, in one chain or a wide tree
// (every body a child of the first), and for 30 bodies the model compile too.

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
BENCHMARK(BM_MjcfCompileToModel)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

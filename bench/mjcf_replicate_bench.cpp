// MJCF replicate expansion: a three-body finger (hinge, capsule and motor
// per body) copied `count` times by one replicate, and by three nested
// replicates of 10; parse and compile into a world, motors multiplied.

#include <mjcf2tsd/compile.hpp>

#include <common_compiler/memory_files.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace {

const char* const kFinger =
    R"(<body name="p"><joint name="jp"/><geom type="capsule" fromto="0 0 0 0 0 -0.05" size="0.01"/>
       <body name="m" pos="0 0 -0.05"><joint name="jm"/><geom type="capsule" fromto="0 0 0 0 0 -0.04" size="0.01"/>
       <body name="d" pos="0 0 -0.04"><joint name="jd"/><geom type="capsule" fromto="0 0 0 0 0 -0.03" size="0.01"/>
       </body></body></body>)";
const char* const kMotors = R"(<actuator><motor joint="jp"/><motor joint="jm"/><motor joint="jd"/></actuator>)";

std::string flat(long count) {
    return fmt::format(R"(<mujoco><worldbody><replicate count="{}" offset="0.03 0 0">{}</replicate></worldbody>{}</mujoco>)",
                       count, kFinger, kMotors);
}

std::string nested() {
    return fmt::format(R"(<mujoco><worldbody><replicate count="10" offset="0 0 0.2"><replicate count="10" offset="0 0.03 0">
      <replicate count="10" offset="0.03 0 0">{}</replicate></replicate></replicate></worldbody>{}</mujoco>)",
                       kFinger, kMotors);
}

void compile_copies(benchmark::State& state, const std::string& xml, long copies) {
    common_compiler::MemoryFiles files;
    for (auto _ : state) benchmark::DoNotOptimize(mjcf2tsd::compile_from_buf(xml, std::nullopt, files));
    state.counters["us_per_copy"] = benchmark::Counter(static_cast<double>(copies),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void BM_MjcfReplicateFinger(benchmark::State& state) { compile_copies(state, flat(state.range(0)), state.range(0)); }
void BM_MjcfReplicateNested10x10x10(benchmark::State& state) { compile_copies(state, nested(), 1000); }

}  // namespace

BENCHMARK(BM_MjcfReplicateFinger)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MjcfReplicateNested10x10x10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

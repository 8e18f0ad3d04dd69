// MJCF replicate expansion: a three-body finger (hinge, capsule and motor
// per body) copied `count` times by one replicate, and by three nested
// replicates of 10; parse and compile into a world, motors multiplied. For
// comparison, `count` world spheres written out one by one: the time per
// element should stay flat as the count grows.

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

std::string written_out(long count) {
    std::string spheres;
    for (long i = 0; i < count; ++i) spheres += fmt::format(R"(<geom type="sphere" size="0.01" pos="{} 0 0"/>)", 0.03 * i);
    return fmt::format("<mujoco><worldbody>{}</worldbody></mujoco>", spheres);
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
// `us_per_copy` is the time per sphere here.
void BM_MjcfWrittenOutSpheres(benchmark::State& state) {
    compile_copies(state, written_out(state.range(0)), state.range(0));
}

}  // namespace

BENCHMARK(BM_MjcfReplicateFinger)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MjcfReplicateNested10x10x10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MjcfWrittenOutSpheres)->RangeMultiplier(2)->Range(1024, 16384)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

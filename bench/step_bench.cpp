// Whole steps of the demo's humanoid-like tree (27 DOFs, hard joint limits,
// damped hinge springs; Arg 1 adds 0.5 N·m friction loss on every joint below
// the pelvis): one world on one thread, and a batch of 1024 worlds, each
// batch step spreading the worlds over the shared worker pool. Every world
// falls from its own start pose and starts again after 2 s, as in the demo,
// with the solver settings a compiled scene gets by default.

#include "support/allocation_counter.hpp"

#include "example_scenes/articulated.hpp"
#include "example_scenes/default_options.hpp"
#include "example_scenes/start_pose.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/sim/batch.hpp"
#include "rararerud_core/sim/world.hpp"

#include "vorrik_utils/thread_pool.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

namespace rc = rararerud_core;
using rc::data::kinematics::DofKinematics;

constexpr std::size_t kBatch = 1024;
// Worlds per task of a batch step. Kept small so the last tasks of a step end
// close together: a worker left idle long at the end of one step falls asleep
// and starts late on the next, which costs more than the extra tasks.
constexpr std::size_t kGrain = 2;
constexpr std::uint64_t kStepsPerRun = 1000;

rc::model::Model humanoid(std::int64_t frictionloss) {
    return example_scenes::make_model(
        example_scenes::humanoid_tree({.limits = true, .springs = true, .frictionloss = frictionloss ? 0.5f : 0.0f}),
        example_scenes::compiled_default_options());
}

/// Worlds that start from their own start poses again every `kStepsPerRun`
/// steps.
struct Worlds {
    rc::model::Model model;
    std::vector<rc::sim::World> worlds;
    std::vector<DofKinematics> starts;
    std::uint64_t steps = 0;

    Worlds(std::int64_t frictionloss, std::size_t count) : model(humanoid(frictionloss)) {
        worlds.reserve(count);
        for (std::size_t w = 0; w < count; ++w) {
            auto& dofs = worlds.emplace_back(model).state.components.get_mut<DofKinematics>();
            example_scenes::perturb_pose(model, dofs, static_cast<std::uint32_t>(w + 1));
            starts.push_back(dofs);
        }
    }

    /// Whether the step about to be made ends a run.
    bool ends_run() { return ++steps % kStepsPerRun == 0; }
    void restart(std::size_t w) { worlds[w].state.components.get_mut<DofKinematics>() = starts[w]; }
};

const char* label(std::int64_t frictionloss) { return frictionloss ? "limits+springs+frictionloss" : "limits+springs"; }

void BM_HumanoidStepSingle(benchmark::State& state) {
    Worlds f(state.range(0), 1);
    const auto step = [&] {
        const bool restart = f.ends_run();
        f.worlds[0].step();
        if (restart) f.restart(0);
    };
    for (std::uint64_t n = 0; n < kStepsPerRun; ++n) step();
    bench::report_allocations(state, step);
    for (auto _ : state) step();
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(label(state.range(0)));
}

void BM_HumanoidStepBatch(benchmark::State& state) {
    Worlds f(state.range(0), kBatch);
    const auto batch_step = [&] {
        const bool restart = f.ends_run();
        rc::sim::step_batch(f.worlds, kGrain, [&](std::size_t w) {
            if (restart) f.restart(w);
        });
    };
    for (int n = 0; n < 50; ++n) batch_step();
    state.counters["allocs_per_call"] = static_cast<double>(bench::count_allocations_on_every_thread(batch_step));
    for (auto _ : state) batch_step();
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBatch), benchmark::Counter::kIsRate);
    state.counters["threads"] =
        static_cast<double>(vorrik_utils::thread_pool::native::thread_pool().num_threads());
    state.SetLabel(label(state.range(0)));
}

BENCHMARK(BM_HumanoidStepSingle)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_HumanoidStepBatch)->Arg(0)->Arg(1)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

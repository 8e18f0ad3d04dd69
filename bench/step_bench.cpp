// Whole steps of the demo's humanoid-like tree (27 DOFs, hard joint limits,
// damped hinge springs; Arg 1 adds 0.5 N·m friction loss on every joint below
// the pelvis): one world on one thread, and a batch of 1024 worlds, each
// batch step spreading the worlds over the shared worker pool. Every world
// falls from its own start pose and starts again after 2 s, as in the demo.
// Steps go through `step_world` and `step_batch`, checks and all.

#include "support/allocation_counter.hpp"

#include "example_scenes/articulated.hpp"
#include "example_scenes/start_pose.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/low_data_builder.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/pipeline/default_pipeline.hpp"
#include "rararerud_core/step/step_batch.hpp"
#include "rararerud_core/step/step_world.hpp"

#include "vorrik_utils/mem/object.hpp"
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
        example_scenes::humanoid_tree({.limits = true, .springs = true, .frictionloss = frictionloss ? 0.5f : 0.0f}));
}

/// A world's state and the DOF kinematics it starts again from every
/// `kStepsPerRun` steps.
struct World {
    rc::data::InstanceState state;
    DofKinematics start;

    World(const rc::model::Model& model, std::uint32_t seed) : state(rc::data::LowDataBuilder::build(model)) {
        auto& dofs = state.components.get_mut<DofKinematics>();
        example_scenes::perturb_pose(model, dofs, seed);
        start = dofs;
    }

    void restart() { state.components.get_mut<DofKinematics>() = start; }
};

struct Fixture {
    rc::model::Model model;
    rc::step::StepGraph graph;

    explicit Fixture(std::int64_t frictionloss) : model(humanoid(frictionloss)) {
        rc::pipeline::add_default_stages(graph);
        graph.compile();
    }
};

const char* label(std::int64_t frictionloss) { return frictionloss ? "limits+springs+frictionloss" : "limits+springs"; }

void BM_HumanoidStepSingle(benchmark::State& state) {
    Fixture f(state.range(0));
    World world(f.model, 1);
    std::uint64_t steps = 0;
    const auto step = [&] {
        if (steps++ % kStepsPerRun == 0) world.restart();
        auto pipeline = rc::data::PipelineData::take(vorrik_utils::mem::mem_pool(), f.model);
        rc::step::step_world(f.graph, f.model, world.state, *pipeline, 0,
                             rc::algorithm::impulse_method::solver_backend_from_env());
    };
    for (std::uint64_t n = 0; n < kStepsPerRun; ++n) step();
    bench::report_allocations(state, step);
    for (auto _ : state) step();
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(label(state.range(0)));
}

void BM_HumanoidStepBatch(benchmark::State& state) {
    Fixture f(state.range(0));
    std::vector<rc::data::InstanceState> states;
    std::vector<DofKinematics> starts;
    states.reserve(kBatch);
    starts.reserve(kBatch);
    for (std::size_t w = 0; w < kBatch; ++w) {
        World world(f.model, static_cast<std::uint32_t>(w + 1));
        states.push_back(std::move(world.state));
        starts.push_back(std::move(world.start));
    }
    std::uint64_t steps = 0;
    const auto batch_step = [&] {
        if (steps++ % kStepsPerRun == 0) {
            for (std::size_t w = 0; w < kBatch; ++w) states[w].components.get_mut<DofKinematics>() = starts[w];
        }
        rc::step::step_batch(f.graph, f.model, states, kGrain);
    };
    for (int n = 0; n < 50; ++n) batch_step();
    // Every worker's allocations, not only this thread's.
    const std::size_t before = bench::process_allocations_so_far();
    batch_step();
    state.counters["allocs_per_call"] = static_cast<double>(bench::process_allocations_so_far() - before);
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

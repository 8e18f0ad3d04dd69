// Cost of the step framework around the stages: taking the step scratch,
// running a compiled graph and looking components up by type. A warmed-up
// step must not allocate.

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/graph/compute_graph.hpp"
#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/query.hpp"

#include "allocation_counter.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace core_bench {

// Integrate adds to these values in place, so they carry over from one step to the next.
struct Positions {
    std::vector<float> values = std::vector<float>(32, 0.0f);
};
// Must hold at least as many values as Positions, whose size bounds the loop that indexes both.
struct Velocities {
    std::vector<float> values = std::vector<float>(32, 1.0f);
};
struct Scratch {
    std::vector<float> buffer;
};

// N does nothing but make each stage a type of its own, so one body can be added to the graph five
// times. One step adds 5 * 0.001 * 1 = 0.005 to each position.
template <int N>
struct Integrate {
    void run(rararerud_core::graph::StepContext ctx) const {
        ctx.pipeline.ensure<Scratch>();
        auto [pos, vel] = rararerud_core::query::query<Positions, const Velocities>(ctx.state.components);
        for (std::size_t i = 0; i < pos.values.size(); ++i) pos.values[i] += 0.001f * vel.values[i];
    }
};

struct Fixture {
    rararerud_core::model::Model model = rararerud_core::model::Model::make_default();
    rararerud_core::data::InstanceState world;
    rararerud_core::graph::ComputeGraph<rararerud_core::graph::StepContext> graph;

    Fixture() {
        world.components.insert(Positions{});
        world.components.insert(Velocities{});
        graph.add(Integrate<0>{});
        // The first type is the stage itself, the second a stage already added that it is tied to.
        // Stages 1 and 2 both tie to 0 and meet again in 3, a diamond with 4 at its end.
        graph.add<Integrate<1>, Integrate<0>>(Integrate<1>{});
        graph.add<Integrate<2>, Integrate<0>>(Integrate<2>{});
        graph.add<Integrate<3>, Integrate<1>, Integrate<2>>(Integrate<3>{});
        graph.add<Integrate<4>, Integrate<3>>(Integrate<4>{});
        graph.compile();
    }

    // Takes the scratch anew on each call, so that cost is part of the measured step.
    void step() {
        auto scratch = rararerud_core::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
        graph.run({model, world, *scratch});
    }
};

void BM_Step(benchmark::State& state) {
    Fixture fixture;
    // Warms up outside the timed loop, so first-use work is not measured.
    fixture.step();
    for (auto _ : state) fixture.step();
    bench::report_allocations(state, [&] { fixture.step(); });
}
BENCHMARK(BM_Step);

void BM_TupleQuery(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) {
        auto [pos, vel] = rararerud_core::query::query<Positions, const Velocities>(fixture.world.components);
        // Passing the addresses keeps the compiler from dropping a lookup whose result is
        // otherwise unused.
        benchmark::DoNotOptimize(&pos);
        benchmark::DoNotOptimize(&vel);
    }
}
BENCHMARK(BM_TupleQuery);

}  // namespace core_bench

BENCHMARK_MAIN();

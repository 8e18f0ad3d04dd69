// LinkView getters and make_data on the compiled 27-DOF humanoid world.

#include "allocation_counter.hpp"

#include "example_scenes/humanoid_world.hpp"

#include <rararerud_hl/compiler.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <rararerud_hl/pipeline.hpp>

#include <rararerud_core/data/pipeline_data.hpp>

#include <benchmark/benchmark.h>

namespace {

namespace hl = rararerud_hl;

// Members are initialised in the order they are declared. The state and the viewer are both made
// from the model, so it must stay first.
struct Compiled {
    rararerud_core::model::Model model;
    rararerud_core::data::InstanceState state;
    hl::model::viewer::SceneTreeViewer viewer;

    Compiled()
        : model([] {
              // The lambda runs at once. It gives the world a name to pass to the compiler while
              // the model is still built in the initialiser list.
              auto world = example_scenes::humanoid_world();
              return hl::tsd2model::compile_loaded(world, {}, {}, {});
          }()),
          state(hl::data::make_data(model)),
          viewer(model) {
        auto scratch = rararerud_core::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
        // Forward kinematics runs once, so the getters read poses and velocities computed for this
        // state. The scratch is needed only for this run.
        model.components().get<hl::pipeline::Pipelines>().forward_kinematic.run({model, state, *scratch});
    }
};

Compiled& compiled() {
    // Compiled on first use and shared by the benchmarks here, none of which changes the state.
    static Compiled c;
    return c;
}

template <class Get>
void run_getter(benchmark::State& st, Get&& get) {
    Compiled& c = compiled();
    const auto links = c.viewer.apparent().links.size();
    std::size_t i = 0;
    get(c, c.viewer.link(0));
    // The call on link 0 is a warm-up. Allocations are then counted for a single call on link 1,
    // so the world needs at least two links.
    const std::size_t allocations = bench::count_allocations([&] { benchmark::DoNotOptimize(get(c, c.viewer.link(1))); });
    for (auto _ : st) {
        benchmark::DoNotOptimize(get(c, c.viewer.link(i)));
        // Wraps without a division: with 3 links the index runs 0, 1, 2, 0. Going through the
        // links keeps the result from resting on one of them.
        i = i + 1 == links ? 0 : i + 1;
    }
    st.counters["allocations"] = static_cast<double>(allocations);
}

void BM_LinkViewGetPose(benchmark::State& st) {
    run_getter(st, [](Compiled& c, const hl::model::viewer::LinkView& l) { return l.get_pose(c.state); });
}
void BM_LinkViewGetComPose(benchmark::State& st) {
    run_getter(st, [](Compiled& c, const hl::model::viewer::LinkView& l) { return l.get_com_pose(c.state); });
}
void BM_LinkViewGetVel(benchmark::State& st) {
    run_getter(st, [](Compiled& c, const hl::model::viewer::LinkView& l) { return l.get_vel(c.state); });
}
void BM_LinkViewByName(benchmark::State& st) {
    Compiled& c = compiled();
    // Times the search by name. The world must have a link called left_foot.
    for (auto _ : st) benchmark::DoNotOptimize(c.viewer.get_link_by_name("left_foot").index());
}

void BM_MakeData(benchmark::State& st) {
    Compiled& c = compiled();
    // The new state is a temporary, so each iteration times its destruction as well as its
    // creation.
    for (auto _ : st) benchmark::DoNotOptimize(hl::data::make_data(c.model));
}

BENCHMARK(BM_LinkViewGetPose);
BENCHMARK(BM_LinkViewGetComPose);
BENCHMARK(BM_LinkViewGetVel);
BENCHMARK(BM_LinkViewByName);
BENCHMARK(BM_MakeData);

}  // namespace

BENCHMARK_MAIN();

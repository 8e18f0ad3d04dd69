// One whole step through the default stage graph (kinematics, dynamics,
// islands, constraint building and solving, integration) of a 7-DOF arm and
// a 27-DOF humanoid-like tree, with the step scratch taken from the thread's
// pools as the simulator does.

#include "support/allocation_counter.hpp"
#include "example_scenes/articulated.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/sim/world.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

namespace rc = rararerud_core;

struct StepBench {
    rc::model::Model model;
    rc::sim::World world;
    rc::data::kinematics::DofKinematics start;

    explicit StepBench(std::int64_t which)
        : model(example_scenes::make_model(which == 0 ? example_scenes::seven_dof_arm()
                                                          : example_scenes::humanoid_tree())),
          world(model) {
        auto& dofs = world.state.components.get_mut<rc::data::kinematics::DofKinematics>();
        for (std::size_t k = 0; k < dofs.vel.size(); ++k) dofs.vel[k] = 0.1f * std::sin(static_cast<float>(k));
        start = dofs;
    }

    // Every step starts from the same state: left alone, the undamped arm
    // falls chaotically and its explicit integration eventually diverges.
    void step() {
        world.state.components.get_mut<rc::data::kinematics::DofKinematics>() = start;
        world.step();
    }
};

void BM_DefaultStep(benchmark::State& state) {
    StepBench bench(state.range(0));
    for (int i = 0; i < 10; ++i) bench.step();
    bench::report_allocations(state, [&] { bench.step(); });
    for (auto _ : state) bench.step();
    state.SetLabel(state.range(0) == 0 ? "arm7" : "humanoid27");
}

BENCHMARK(BM_DefaultStep)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();

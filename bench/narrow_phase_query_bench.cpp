// The narrow phase on demand, as a motion planner's collision check runs it:
// every collider pair of the demo's humanoid-like tree resting on the ground,
// at the resting world's transforms.

#include "support/allocation_counter.hpp"

#include "example_scenes/ground_contact.hpp"
#include "example_scenes/start_pose.hpp"

#include "rararerud_collision/builder.hpp"
#include "rararerud_collision/query.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/sim/world.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

namespace rc = rararerud_core;
namespace rcol = rararerud_collision;

// Lets the tree settle for 2000 steps, lists the collider pairs, and then times the query alone on
// that frozen pose. The world is not stepped again, so each run sees the same transforms and
// pairs.
void BM_NarrowPhaseQueryRestingHumanoid(benchmark::State& state) {
    const rc::model::Model model =
        example_scenes::humanoid_on_ground({.limits = true, .springs = true, .frictionloss = 0.5f});
    rc::sim::World world(model, rcol::builder::contact_step_graph());
    example_scenes::perturb_pose(model, world.state.components.get_mut<rc::data::kinematics::DofKinematics>(), 1);
    for (int n = 0; n < 2000; ++n) world.step();
    // A reference into the world's state, not a copy: `world` must outlive the runs.
    const auto& transforms = world.state.components.get<rc::data::kinematics::GlobalTransforms>().transforms;
    const std::uint64_t colliders = model.components().get<rc::model::scene::LowPhyScene>().colliders.size();
    std::vector<rc::utils::OrderedPair> pairs;
    // Starting b at a + 1 leaves out self pairs and mirrored ones: 4 colliders give 6 pairs, n
    // give n(n-1)/2.
    for (std::uint64_t a = 0; a < colliders; ++a) {
        for (std::uint64_t b = a + 1; b < colliders; ++b) pairs.push_back({a, b});
    }
    rcol::query::NarrowPhaseQuery query;
    std::uint64_t contacts = 0;
    const auto run = [&] { contacts = query.compute(model.components(), transforms, pairs).num_contacts; };
    // The same query object is reused, so these runs let it reach its working size before
    // allocations are counted.
    for (int n = 0; n < 10; ++n) run();
    bench::report_allocations(state, run);
    for (auto _ : state) run();
    state.counters["queries_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pairs"] = static_cast<double>(pairs.size());
    // The count from the last run; it shows that the resting pose really produces contacts.
    state.counters["contacts"] = static_cast<double>(contacts);
}

}  // namespace

BENCHMARK(BM_NarrowPhaseQueryRestingHumanoid)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

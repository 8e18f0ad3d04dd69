// Closest-hit ray casts over one stepped world: a 10,000-ray scan (100
// azimuths × 100 elevations from a sensor above the middle) over 1,000
// colliders (a floor plane and free bodies scattered above it, compiled from
// a scene description), through the kept
// BVH, grid or brute-force structure; one thread, then every worker of the
// shared pool with one context per task.

#include "support/allocation_counter.hpp"
#include "support/scattered_world.hpp"

#include "rararerud_raycast/raycast_low/context.hpp"

#include "rararerud_collision/compile.hpp"

#include "rararerud_broadphase/broad_phase/brute_force.hpp"
#include "rararerud_broadphase/broad_phase/grid.hpp"
#include "rararerud_broadphase/impls/builder.hpp"
#include "rararerud_broadphase/impls/compile.hpp"

#include "rararerud_core/pipeline/forward.hpp"
#include "rararerud_core/sim/world.hpp"
#include "vorrik_utils/thread_pool.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

namespace rc = rararerud_core;
namespace bp = rararerud_broadphase;
namespace rl = rararerud_raycast::raycast_low;
using rc::model::collider::Shape;

constexpr int kColliders = 1000;
constexpr int kSide = 100;  // azimuths and elevations per scan
constexpr float kRegion = 12.0f;
// Cut into runs of 256, the 10,000 rays make 40 pieces, the last of 16 rays. Each piece builds its
// own context, so a smaller grain spreads the load more finely but pays for more contexts.
constexpr std::size_t kGrain = 256;

/// The scattered scene, its broad phase keeping its workspace.
rc::model::Model scattered_bodies(std::int64_t algorithm) {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(bp::impls::builder::BroadphaseModelBuilder{});
    plugins.add(rararerud_collision::builder::ContactModelBuilder{});
    rc::model::Model model = rararerud_hl::testing::compile_world(bench::scattered_world(kColliders, kRegion), std::move(plugins));
    // Set here, before the Scan constructor makes the state and steps it, because the ray casts
    // read what that step leaves in the world's state.
    model.components_mut().get_mut<bp::impls::model::BroadPhaseModel>().report_flags.workspace = true;
    namespace filter = bp::broad_phase::filter;
    // A reference into the model's own component, so an assignment below swaps the structure in
    // place. With algorithm 0 neither branch runs and the one the builder chose stays.
    auto& slot = model.components_mut().get_mut<bp::impls::model::BroadPhaseAlgorithm>().algorithm;
    if (algorithm == 1) slot = std::make_shared<bp::broad_phase::GridBroadPhase<filter::AllPairs>>(filter::AllPairs{});
    if (algorithm == 2) {
        slot = std::make_shared<bp::broad_phase::BruteForceBroadPhase<filter::AllPairs>>(filter::AllPairs{});
    }
    return model;
}

// Built on first use and shared by all scans; being static, it outlives every World constructed
// with it. Forward kinematics is added ahead of the broad phase, and compile() comes after the
// last stage is added.
const rc::sim::StepGraph& broad_phase_graph() {
    static const rc::sim::StepGraph graph = [] {
        rc::sim::StepGraph g;
        g.add<rc::pipeline::forward::ForwardKinematic>({});
        bp::impls::builder::add_broad_phase_stages(g);
        g.compile();
        return g;
    }();
    return graph;
}

// The model is declared before the world because members are initialised in declaration order and
// the world is constructed from the model. Swapping the two would hand the world an unbuilt model.
struct Scan {
    rc::model::Model model;
    rc::sim::World world;
    std::vector<rl::RaycastInfo> rays;
    std::vector<std::optional<rl::RaycastResult>> hits;

    explicit Scan(std::int64_t algorithm) : model(scattered_bodies(algorithm)), world(model, broad_phase_graph()) {
        world.state = rararerud_hl::data::make_data(model);
        // One step has to run before the first cast, since the contexts work on the state it
        // fills. The world is not stepped again, so every scan sees the same scene.
        world.step();
        const Eigen::Vector3f sensor(0.5f * kRegion, 0.5f * kRegion, 4.0f);
        for (int a = 0; a < kSide; ++a) {
            for (int e = 0; e < kSide; ++e) {
                // Steps run from 0 up to but not including a full turn, so no direction is cast
                // twice: a = 25 gives a quarter turn, a = 99 stops 3.6 degrees short of the start.
                const float azimuth = 6.2831853f * static_cast<float>(a) / kSide;
                // Runs from -1.3 rad at e = 0 to about 0.09 rad at e = 99. The sign changes
                // between e = 92 and e = 93, so 93 of the 100 elevations look down towards the
                // floor.
                const float elevation = -1.3f + 1.4f * static_cast<float>(e) / kSide;
                const Eigen::Vector3f d(std::cos(elevation) * std::cos(azimuth),
                                        std::cos(elevation) * std::sin(azimuth), std::sin(elevation));
                rays.push_back({{sensor, d.normalized()}, 30.0f, false});
            }
        }
        // Sized once, so that casts only overwrite existing slots and concurrent casts never grow
        // the vector.
        hits.resize(rays.size());
    }

    // Casts the half-open range [first, last). Ranges that do not overlap may run at the same
    // time: each call has its own context and writes only the slots of its own rays.
    void cast(std::size_t first, std::size_t last) {
        rl::RaycastContext context(model, world.state);
        for (std::size_t r = first; r < last; ++r) hits[r] = context.cast_closest(rays[r]);
    }

    double hit_fraction() const {
        std::size_t n = 0;
        for (const auto& h : hits) n += h.has_value();
        return static_cast<double>(n) / static_cast<double>(hits.size());
    }
};

// Indexed by the benchmark argument, so the order must match the algorithm numbers in
// scattered_bodies, and the DenseRange bounds below must stay within it.
const char* const kAlgorithms[] = {"Bvh", "Grid", "BruteForce"};

void BM_ScanOneThread(benchmark::State& state) {
    Scan scan(state.range(0));
    const auto once = [&] { scan.cast(0, scan.rays.size()); };
    // One untimed scan first, so that neither the allocation count nor the timing includes
    // first-use work.
    once();
    bench::report_allocations(state, once);
    for (auto _ : state) once();
    state.counters["rays_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * scan.rays.size()), benchmark::Counter::kIsRate);
    state.counters["hit_fraction"] = scan.hit_fraction();
    state.SetLabel(kAlgorithms[state.range(0)]);
}

void BM_ScanAllCores(benchmark::State& state) {
    Scan scan(state.range(0));
    const auto once = [&] {
        vorrik_utils::thread_pool::parallel_for(0, scan.rays.size(), kGrain,
                                                [&](std::size_t first, std::size_t last) { scan.cast(first, last); });
    };
    // Which worker takes which piece can differ from call to call, so a single round might leave
    // some workers cold; repeated rounds make it likely that all have warmed up before allocations
    // are counted.
    for (int n = 0; n < 20; ++n) once();
    state.counters["allocs_per_call"] = static_cast<double>(bench::count_allocations_on_every_thread(once));
    for (auto _ : state) once();
    state.counters["rays_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * scan.rays.size()), benchmark::Counter::kIsRate);
    state.counters["threads"] = static_cast<double>(vorrik_utils::thread_pool::native::thread_pool().num_threads());
    state.SetLabel(kAlgorithms[state.range(0)]);
}

BENCHMARK(BM_ScanOneThread)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time is needed here: the calling thread's CPU time would leave out the work done on the
// pool, and the ray rate is computed from the same clock.
BENCHMARK(BM_ScanAllCores)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

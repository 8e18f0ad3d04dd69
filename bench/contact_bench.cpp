// Steps with contacts: the demo's humanoid-like tree resting on the ground
// (one world on one thread; 256 or 1024 resting worlds on every core of the
// shared pool, pinned or not, one or ten steps per call), and a pile of 1000 mixed free primitives (spheres, capsules
// and boxes) dropped onto a plane and settling, one world, with the process's
// peak resident memory (run it alone to read the pile's own peak).
//
// Besides steps per second of wall time, every run reports the CPU time one
// world step costs, so that a batch slower than the single-thread ceiling
// shows whether its steps did more work (memory traffic) or its threads
// waited (for a CPU, or at the end of a batch step).

#include "support/allocation_counter.hpp"
#include "support/cpu_time.hpp"
#include "support/unpinned_pool.hpp"

#include "example_scenes/ground_contact.hpp"
#include "example_scenes/start_pose.hpp"

#include "rararerud_collision/builder.hpp"
#include "rararerud_collision/low/data.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/sim/batch.hpp"
#include "rararerud_core/step/step_batch.hpp"
#include "rararerud_core/sim/world.hpp"

#include "vorrik_utils/mem/object.hpp"
#include "vorrik_utils/thread_pool.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

namespace rc = rararerud_core;
namespace rcol = rararerud_collision;
using rc::data::kinematics::DofKinematics;

constexpr std::int64_t kBatch = 1024;
// Worlds per chunk of a batch step, as in the step benchmark.
constexpr std::size_t kGrain = 2;
// Long enough for the tree to fall, land and come to rest.
constexpr int kSettleSteps = 2000;

const rc::model::Model& humanoid() {
    static const rc::model::Model model =
        example_scenes::humanoid_on_ground({.limits = true, .springs = true, .frictionloss = 0.5f});
    return model;
}

/// One world of the tree after it came to rest on the ground.
const rc::sim::World& resting_world() {
    static const rc::sim::World world = [] {
        rc::sim::World w(humanoid(), rcol::builder::contact_step_graph());
        example_scenes::perturb_pose(humanoid(), w.state.components.get_mut<DofKinematics>(), 1);
        for (int n = 0; n < kSettleSteps; ++n) w.step();
        return w;
    }();
    return world;
}

std::size_t contacts(const rc::sim::World& world) {
    return world.state.components.get<rcol::low::data::ContactData>().set.active_contacts.size();
}

/// Steps `world` 100 times to warm up, then per iteration; reports steps per
/// second, the thread's CPU microseconds per step, allocations and the
/// contacts of the last step.
void measure_steps(benchmark::State& state, rc::sim::World& world, const rc::model::Model& model) {
    auto scratch = rc::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
    const auto step = [&] { world.step(*scratch); };
    for (int n = 0; n < 100; ++n) step();
    bench::report_allocations(state, step);
    const std::int64_t cpu_start = bench::thread_cpu_ns();
    for (auto _ : state) step();
    const auto cpu_ns = static_cast<double>(bench::thread_cpu_ns() - cpu_start);
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_us_per_step"] = 1e-3 * cpu_ns / static_cast<double>(state.iterations());
    state.counters["contacts"] = static_cast<double>(contacts(world));
}

/// The heap a thread that has never stepped holds once it stepped one world
/// of `world`'s model: its step scratch and the pooled objects the stages
/// took, which a batch keeps one set of per worker.
std::size_t scratch_bytes_per_thread(const rc::sim::World& world) {
    rc::sim::World copy = world;
    std::size_t bytes = 0;
    std::thread([&] {
        const std::size_t before = bench::live_heap_bytes();
        {
            auto scratch = rc::data::PipelineData::take(vorrik_utils::mem::mem_pool(), copy.model());
            copy.step(*scratch);
        }
        bytes = bench::live_heap_bytes() - before;
    }).join();
    return bytes;
}

void BM_RestingHumanoidSingle(benchmark::State& state) {
    rc::sim::World world = resting_world();
    measure_steps(state, world, world.model());
    state.counters["scratch_bytes"] = static_cast<double>(scratch_bytes_per_thread(world));
}

/// CPU nanoseconds that stepping each world took over `calls` calls of
/// `steps` steps, summed over the worlds: the work of the steps alone,
/// without the pool's stealing, spinning and waits. Each world's slot is
/// written only by the worker that steps it.
std::int64_t step_cpu_ns(std::vector<rc::sim::World>& worlds, int calls, std::uint32_t steps) {
    std::vector<std::int64_t> per_world(worlds.size(), 0);
    for (int call = 0; call < calls; ++call) {
        rc::step::for_each_world(worlds.front().model(), worlds.size(), kGrain,
                                 [&](std::size_t w, rc::data::PipelineData& scratch,
                                     rc::algorithm::impulse_method::SolverBackend backend) {
                                     const std::int64_t start = bench::thread_cpu_ns();
                                     for (std::uint32_t n = 0; n < steps; ++n) worlds[w].step(scratch, w, backend);
                                     per_world[w] += bench::thread_cpu_ns() - start;
                                 });
    }
    std::int64_t total = 0;
    for (const std::int64_t ns : per_world) total += ns;
    return total;
}

/// Steps `state.range(0)` copies of the resting world on the shared pool,
/// `state.range(1)` steps per call, and reports world steps per second; CPU
/// microseconds per world step in the steps alone and in the whole process;
/// allocations, state bytes per world and the pool's size.
void measure_batch(benchmark::State& state) {
    const rc::sim::World& first = resting_world();
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto steps = static_cast<std::uint32_t>(state.range(1));
    const std::size_t before = bench::live_heap_bytes();
    std::vector<rc::sim::World> worlds(count, first);
    const std::size_t state_bytes = bench::live_heap_bytes() - before;
    // Ten steps per call wait for the slowest worker once per ten steps,
    // and keep each world in its worker's caches through its steps.
    const auto batch_step = [&] { rc::sim::step_batch_n(worlds, kGrain, steps); };
    for (int n = 0; n < 50; ++n) batch_step();
    // The heap one world's state holds, which a batch step walks through.
    state.counters["world_state_bytes"] = static_cast<double>(state_bytes) / static_cast<double>(count);
    state.counters["allocs_per_call"] = static_cast<double>(bench::count_allocations_on_every_thread(batch_step));
    const std::int64_t process_start = bench::process_cpu_ns();
    for (auto _ : state) batch_step();
    const auto process_ns = static_cast<double>(bench::process_cpu_ns() - process_start);
    const auto world_steps = static_cast<double>(state.iterations()) * static_cast<double>(count * steps);
    state.counters["steps_per_s"] = benchmark::Counter(world_steps, benchmark::Counter::kIsRate);
    state.counters["process_cpu_us_per_step"] = 1e-3 * process_ns / world_steps;
    constexpr int kTimedCalls = 20;
    state.counters["cpu_us_per_step"] = 1e-3 * static_cast<double>(step_cpu_ns(worlds, kTimedCalls, steps)) /
                                        (kTimedCalls * static_cast<double>(count * steps));
    state.counters["threads"] = static_cast<double>(vorrik_utils::thread_pool::native::thread_pool().num_threads());
}

/// On the default pool: one worker pinned to each available CPU.
void BM_RestingHumanoidBatch(benchmark::State& state) { measure_batch(state); }

/// On a pool of as many workers, none pinned, so that the system may move a
/// worker whose CPU another process holds. It builds the process's pool, so
/// it runs alone (filter it), before anything else uses the pool.
void BM_RestingHumanoidBatchUnpinned(benchmark::State& state) {
    if (!bench::unpinned_pool()) {
        state.SkipWithError("the shared pool was built before: run this benchmark alone");
        return;
    }
    measure_batch(state);
}

/// 1000 free spheres, capsules and boxes on a 10 × 10 × 10 grid above a plane.
rc::model::Model primitive_pile() {
    using example_scenes::LowLinkDesc;
    using Shape = rc::model::collider::Shape;
    example_scenes::LowPhySceneBuilder builder(2);
    example_scenes::ColliderSet colliders(builder);
    colliders.add(0, Shape{Shape::InfinitePlane{}}, Eigen::Vector3f::Zero());
    const float spacing = 0.3f;
    for (int i = 0; i < 1000; ++i) {
        const Eigen::Vector3f at(spacing * static_cast<float>(i % 10), spacing * static_cast<float>(i / 10 % 10),
                                 0.2f + spacing * static_cast<float>(i / 100));
        LowLinkDesc translation = example_scenes::joint_link(0, rc::model::joint::kTranslation, at,
                                                             Eigen::Vector3f::UnitZ(), std::nullopt);
        translation.armature = 0.0f;
        const std::uint64_t base = builder.add_link(translation);
        LowLinkDesc rotation = example_scenes::ball(base, Eigen::Vector3f::Zero(),
                                                    example_scenes::segment(1.0f, Eigen::Vector3f::Zero(),
                                                                            Eigen::Vector3f::Constant(0.004f)));
        rotation.armature = 0.0f;
        const std::uint64_t body = builder.add_link(rotation);
        // Every third body tilted, so that the pile does not stack in columns.
        const Eigen::Quaternionf tilt(Eigen::AngleAxisf(0.3f * static_cast<float>(i % 3), Eigen::Vector3f(1, 1, 0).normalized()));
        switch (i % 3) {
            case 0: colliders.add(body, Shape{Shape::Sphere{0.1f}}, Eigen::Vector3f::Zero()); break;
            case 1: colliders.add(body, Shape{Shape::Capsule{0.06f, 0.06f}}, Eigen::Vector3f::Zero(), tilt); break;
            default: colliders.add(body, Shape{Shape::Cuboid{Eigen::Vector3f(0.08f, 0.08f, 0.08f)}}, Eigen::Vector3f::Zero(), tilt); break;
        }
    }
    rc::model::Model model = example_scenes::make_model(std::move(builder));
    example_scenes::install_contacts(model, colliders);
    return model;
}

void BM_PrimitivePileSettling(benchmark::State& state) {
    static const rc::model::Model model = primitive_pile();
    rc::sim::World world(model, rcol::builder::contact_step_graph());
    measure_steps(state, world, model);
    state.counters["peak_resident_mib"] = bench::peak_resident_mib();
}

BENCHMARK(BM_RestingHumanoidSingle)->UseRealTime();
// Worlds and steps per call: 256 worlds as well, to show that a larger batch
// keeps its speed per world; ten steps per call, to show what waiting for
// the slowest worker at the end of every step costs.
void batch_runs(benchmark::internal::Benchmark* b) {
    for (const std::int64_t worlds : {std::int64_t{256}, std::int64_t{kBatch}}) {
        b->Args({worlds, 1})->Args({worlds, 10});
    }
    b->UseRealTime()->MinTime(2.0);
}
BENCHMARK(BM_RestingHumanoidBatch)->Apply(batch_runs);
BENCHMARK(BM_RestingHumanoidBatchUnpinned)->Apply(batch_runs);
BENCHMARK(BM_PrimitivePileSettling)->UseRealTime()->Iterations(500);

}  // namespace

BENCHMARK_MAIN();

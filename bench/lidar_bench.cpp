// 64 lidars of 1,024 beams each over 1,000 colliders (999 shapes on free
// bodies scattered above a floor plane, as in the ray-cast scene bench),
// compiled from a scene description: the ray-cast sensor stage against raw
// closest-hit casts of the same rays, on one thread and on every worker.

#include "allocation_counter.hpp"

#include "test_support/sensor_scene.hpp"
#include "support/scattered_world.hpp"

#include "rararerud_sensors/low/batch/raycast.hpp"
#include "rararerud_sensors/low/stage/raycast.hpp"

#include <rararerud_broadphase/impls/data.hpp>
#include <rararerud_raycast/raycast_low/context.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>

#include <optional>

namespace {

using namespace rararerud_sensors::testing;
namespace low = rararerud_sensors::low;
namespace rl = rararerud_raycast::raycast_low;

constexpr int kColliders = 1000;
constexpr int kLidars = 64;
constexpr float kRegion = 12.0f;

// Every lidar hangs on the one site, found by its name, so they share a pose and differ only in
// their pattern.
tsd::World scattered_room() {
    tsd::World w = bench::scattered_world(kColliders, kRegion);
    // Above the middle, its y axis up: beams sweep around the vertical.
    auto eye = site("eye", Eigen::Vector3f(0.5f * kRegion, 0.5f * kRegion, 4.0f));
    // A quarter turn about x carries the site's y axis onto the world's z axis.
    eye.orientation = Eigen::AngleAxisf(1.5707964f, Eigen::Vector3f::UnitX());
    w.hierarchy.sites.push_back(eye);
    for (int i = 0; i < kLidars; ++i) {
        tsd::sensor::LidarSensor l;
        l.name = "lidar";
        *l.name += std::to_string(i);
        l.site = "eye";
        l.cutoff = 30.0f;
        // A 64th of a turn is 5.625 degrees, and each lidar is turned a further 64th of that,
        // about 0.088 degrees. Lidar 63 is shifted by about 5.54 degrees, still under one such
        // step, so the lidars do not repeat one set of rays.
        const float shift = 360.0f / 64.0f / kLidars * static_cast<float>(i);
        l.pattern = {tsd::sensor::LidarPattern::Grid{64, 16, {-180.0f + shift, 180.0f + shift}, {-75.0f, 5.0f}}};
        w.sensors.lidar.push_back(l);
    }
    return w;
}

// Holds the compiled world and the same beams as plain world-space rays, so both benchmarks work
// on equal input. hits[r] belongs to rays[r].
struct LidarScene {
    CompiledWorld world{compile_world(scattered_room(), sensor_plugins())};
    // This refers into the model, so world must be declared first and the object must not be
    // copied or moved.
    const low::batch::RaycastSensorBatch& batch =
        *world.model.components().get<low::SensorModel>().batches.find<low::batch::RaycastSensorBatch>();
    std::vector<rl::RaycastInfo> rays;
    std::vector<std::optional<rl::RaycastResult>> hits;

    LidarScene() {
        // The step fills the frame poses in the scratch, which the loop below reads, and the
        // broad-phase workspace that raw() uses.
        world.step();
        const auto& frames = world.scratch->entries.get<low::SensorFrameKinematics>();
        for (std::size_t s = 0; s < batch.sensors.size(); ++s) {
            const auto& pose = frames.transforms.at(batch.sensors[s].frame_index);
            for (std::uint64_t k = 0; k < batch.providers[s]->len(); ++k) {
                const auto beam = batch.providers[s]->beam(k);
                // An origin is a point and takes both rotation and translation. A direction takes
                // the rotation only, which keeps its length.
                rays.push_back({{pose.rotation * beam.origin + pose.translation, pose.rotation * beam.direction},
                                batch.sensors[s].cutoff, false});
            }
        }
        // Sized once here, so the parallel casts write to fixed slots and never reallocate.
        hits.resize(rays.size());
    }

    void stage() {
        // Nothing steps the world after the constructor, so every call repeats the same work on
        // the same state.
        low::stage::raycast::UpdateRaycastSensorStage{}.run_with_mems({world.model, world.world.state, *world.scratch},
                                                                     vorrik_utils::mem::mem_pool());
    }
    void raw(std::size_t first, std::size_t last) {
        // One context serves a whole range of rays, so its set-up is paid per range and not per
        // ray.
        rl::RaycastContext context(world.model, world.world.state,
                                   world.scratch->entries.get<rararerud_broadphase::impls::data::BroadPhaseWorkspace>());
        for (std::size_t r = first; r < last; ++r) hits[r] = context.cast_closest(rays[r]);
    }
    void raw_all() {
        // Ranges do not overlap and each ray writes its own slot, so no lock is needed.
        vorrik_utils::thread_pool::parallel_for(0, rays.size(), low::lidar::kChunkBeams,
                                                [&](std::size_t first, std::size_t last) { raw(first, last); });
    }
};

LidarScene& scene() {
    // Built on first use and shared by both benchmarks. The callers fetch it before their timed
    // loops, which keeps the compilation out of the times.
    static LidarScene s;
    return s;
}

/// Argument 0: one thread; 1: every worker of the shared pool.
std::optional<tbb::global_control> threads_for(const benchmark::State& state) {
    // The limit holds only while the returned object lives, so the caller must keep it in a local.
    // A global_control can't be copied or moved, hence the construction in place.
    if (state.range(0) == 0) return std::optional<tbb::global_control>(std::in_place, tbb::global_control::max_allowed_parallelism, 1);
    return std::nullopt;
}

void report(benchmark::State& state, std::size_t rays) {
    // The library divides a rate counter by the measured time. One iteration covers 64 × 1,024 =
    // 65,536 rays.
    state.counters["rays_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * rays), benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) == 0 ? "1 thread" : "all workers");
}

void BM_LidarStage(benchmark::State& state) {
    LidarScene& s = scene();
    const auto limit = threads_for(state);
    // Warm-up runs under the same thread limit let pooled buffers grow before allocations are
    // counted and time is taken.
    for (int n = 0; n < 5; ++n) s.stage();
    state.counters["allocs_per_call"] = static_cast<double>(bench::count_allocations_on_every_thread([&] { s.stage(); }));
    for (auto _ : state) s.stage();
    report(state, s.rays.size());
}

void BM_RawClosestHit(benchmark::State& state) {
    LidarScene& s = scene();
    const auto limit = threads_for(state);
    for (int n = 0; n < 5; ++n) s.raw_all();
    for (auto _ : state) s.raw_all();
    report(state, s.rays.size());
}

// Wall time is measured because the main thread's CPU time would leave out the work of the other
// workers.
BENCHMARK(BM_LidarStage)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawClosestHit)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Spawning the visuals of 1,024 worlds of the 30-link robot (target under
// 1 s on 16 cores): the system camera, then per world the root, links,
// geometries with their meshes, cameras, lights and gizmo tags, queued and
// applied. The render assets are made once beforehand (render_assets_bench
// measures them); between runs the scenes are despawned untimed.

#include <zirivirid/visual/visual.hpp>

#include "thirty_link_robot.hpp"

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/loader.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/render/material.hpp>
#include <render_toolkit/shader/pbr.hpp>
#include <render_toolkit/visual/visual_config.hpp>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

namespace rp = render_platform;
namespace app = render_platform::app;

constexpr std::size_t kWorlds = 1024;

// The model is built on the first call and kept for the life of the process, so later calls return
// the same object at no cost.
const rararerud_core::model::Model& robot() {
    static const rararerud_core::model::Model model = bench::thirty_link_model();
    return model;
}

// Walks every entity in the world, so its time grows with the scene; call it only while the timer
// is paused.
std::size_t entity_count(app::World& world) {
    std::size_t count = 0;
    for ([[maybe_unused]] app::Entity e : world.query<app::Entity>()) ++count;
    return count;
}

void BM_SpawnVisuals1024Worlds(benchmark::State& state) {
    app::App application;
    application.add_plugins(app::AssetPlugin(), render_toolkit::shader::PbrShaderPlugin());
    app::init_asset<rp::render::Mesh>(application);
    app::init_asset<rp::render::StandardMaterial>(application);
    app::init_asset<rp::render::Image>(application);
    app::World& world = application.world();
    world.insert_resource(render_toolkit::visual::VisualConfig{});
    const auto& model = robot();
    // Made before the loop and shared by every run, so asset creation never enters the timing.
    const auto assets = zirivirid::io::render::create_render_assets(model, world.resource<app::AssetServer>(), false, {},
                                                                    static_cast<std::uint32_t>(kWorlds));
    auto& images = world.resource_mut<app::Assets<rp::render::Image>>().bypass_change_detection();
    auto& config = world.resource_mut<render_toolkit::visual::VisualConfig>().bypass_change_detection();

    std::vector<app::Entity> scenes(kWorlds);
    std::size_t spawned = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The scene roots must exist before the count below: they are then part of `before`, and
        // the reported entities leave out these 1,024.
        for (app::Entity& scene : scenes) scene = world.spawn();
        const std::size_t before = entity_count(world);
        state.ResumeTiming();

        app::Commands commands = world.commands();
        zirivirid::visual::VisualSystemParams params{commands, config};
        zirivirid::visual::spawn_model_visuals(params, model, assets, images, kWorlds, {});
        for (std::size_t w = 0; w < kWorlds; ++w) {
            zirivirid::visual::InstanceVisualParams instance;
            instance.world_index = w;
            instance.world_count = kWorlds;
            instance.scene_entity = scenes[w];
            // Lays the worlds out on a 32 by 32 grid at unit spacing: world 33 lands at (1, 1),
            // world 1023 at (31, 31).
            instance.offset = Eigen::Vector3f(static_cast<float>(w % 32), static_cast<float>(w / 32), 0);
            zirivirid::visual::spawn_instance_visuals(model, assets, {}, images, params, {}, instance);
        }
        // Applies the queued commands inside the timed span; without it the run would measure
        // queueing alone, and the count below would miss the new entities.
        world.flush();

        state.PauseTiming();
        spawned = entity_count(world) - before;
        for (app::Entity scene : scenes) world.despawn(scene);
        state.ResumeTiming();
    }
    state.counters["entities"] = static_cast<double>(spawned);
    // kIsRate divides by the elapsed time. The product takes the last run's count for every run:
    // 50,000 entities over 10 runs in 5 s would give 100,000 per second.
    state.counters["entities_per_s"] =
        benchmark::Counter(static_cast<double>(spawned) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall-clock time drives the iteration count and the rate, so work on other threads is reflected
// in the result.
BENCHMARK(BM_SpawnVisuals1024Worlds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

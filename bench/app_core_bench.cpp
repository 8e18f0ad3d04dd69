// The application core with 1,024 worlds of the 30-link robot: the per-frame
// copy of the simulated poses onto the visual entities, and the spawn of the
// scenes from the compiled model.

#include "allocation_counter.hpp"
#include "thirty_link_robot.hpp"

#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/multibody_plugins.hpp>
#include <zirivirid/update/sync_visuals.hpp>

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/loader.hpp>
#include <rararerud/rararerud.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/default_plugins.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_toolkit/render_utils/plugin.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

namespace rp = render_platform::app;

// Sets the number of instances requested, the count the spawn is checked against and the factor in
// the links counter, so the three agree.
constexpr std::size_t kWorlds = 1024;

rararerud_core::model::Model robot() { return bench::thirty_link_model(); }

// The mesh and material asset stores are registered here by hand because no renderer is added. The
// single update after finish() runs startup work before a benchmark touches the world.
std::unique_ptr<rp::App> application() {
    auto app = std::make_unique<rp::App>();
    app->add_plugins(rp::DefaultPlugins());
    // The application core alone: no renderer, nor the render utilities that draw through one.
    rp::init_asset<render_platform::render::Mesh>(*app);
    rp::init_asset<render_platform::render::StandardMaterial>(*app);
    rp::PluginGroupBuilder group = zirivirid::MultibodyPlugins().build();
    // Has to come before group.finish(), which adds whatever is still enabled to the app.
    group.disable<render_toolkit::render_utils::RenderUtilsPlugin>();
    group.finish(*app);
    app->finish();
    app->update();
    return app;
}

zirivirid::io::SceneLoadingSettings worlds() {
    zirivirid::io::SceneLoadingSettings settings;
    // Drops any default instance so that the list holds exactly kWorlds entries.
    settings.instances.clear();
    for (std::size_t i = 0; i < kWorlds; ++i) {
        // Lays the worlds out in rows of 32, one unit apart: i = 33 gives x = 1 and y = 1, and the
        // last, i = 1023, gives 31 and 31.
        settings.instances.push_back({.offset = {float(i % 32), float(i / 32), 0.0f}});
    }
    return settings;
}

void spawn(rp::World& world, rararerud_core::model::Model model) {
    // The command takes ownership of the model and waits in the queue; the flush below applies it,
    // so the scenes are in place when this returns.
    world.commands().queue(zirivirid::command::SpawnSceneFromModel{{}, worlds(), std::move(model)});
    world.flush();
}

void BM_SyncVisuals(benchmark::State& state) {
    const std::unique_ptr<rp::App> app = application();
    spawn(app->world(), robot());
    // Without this check a failed spawn would be timed as a very fast sync over no visuals.
    if (app->world().resource<rararerud::rararerud::RarareRud>().instances.items.size() != kWorlds) {
        state.SkipWithError("the spawn failed");
        return;
    }
    // An untimed first call, so that the counted one below sees buffers that have already grown.
    zirivirid::update::sys_sync_visuals(app->world());
    const std::size_t allocations =
        bench::count_allocations([&] { zirivirid::update::sys_sync_visuals(app->world()); });
    for (auto _ : state) zirivirid::update::sys_sync_visuals(app->world());
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["links"] = static_cast<double>(kWorlds * (bench::kThirtyLinks + 1));
}
BENCHMARK(BM_SyncVisuals)->Unit(benchmark::kMicrosecond);

void BM_SpawnFromModel(benchmark::State& state) {
    const std::unique_ptr<rp::App> app = application();
    const rararerud_core::model::Model model = robot();
    // Each spawn consumes its model, so every iteration clones one, and the cloning is part of the
    // measured time. All iterations share one app.
    for (auto _ : state) spawn(app->world(), model.clone());
}
BENCHMARK(BM_SpawnFromModel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

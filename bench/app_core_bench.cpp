// The application core with 1,024 worlds of a 30-link robot: the per-frame
// copy of the simulated poses onto the visual entities, and the spawn of the
// scenes from the compiled model.

#include "allocation_counter.hpp"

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
#include <render_toolkit/shader/pbr.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>

namespace {

namespace rp = render_platform::app;

constexpr int kLinks = 30;
constexpr std::size_t kWorlds = 1024;

std::string thirty_link_urdf() {
    std::string out = R"(<robot name="snake"><link name="l0"><inertial><mass value="1"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial></link>)";
    for (int i = 1; i <= kLinks; ++i) {
        out += fmt::format(
            R"(<link name="l{0}"><inertial><origin xyz="0 0 0.1"/><mass value="0.5"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial>)"
            R"(<visual><origin xyz="0 0 0.1"/><geometry><box size="0.04 0.04 0.15"/></geometry></visual>)"
            R"(<collision><origin xyz="0 0 0.1"/><geometry><capsule radius="0.03" length="0.15"/></geometry></collision></link>)"
            R"(<joint name="j{0}" type="revolute"><parent link="l{1}"/><child link="l{0}"/><origin xyz="0 0 0.2"/>)"
            R"(<axis xyz="{2}"/><limit lower="-1" upper="1" effort="5" velocity="2"/></joint>)",
            i, i - 1, i % 2 == 0 ? "0 1 0" : "1 0 0");
    }
    return out + "</robot>";
}

rararerud_core::model::Model robot() {
    const std::string text = thirty_link_urdf();
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    auto world = rararerud::loader::TsdLoaderFromBuf{std::nullopt, bytes, rararerud::loader::SceneFormat::Urdf}.try_load();
    return rararerud::compiler::compile_tsd(std::move(world), rararerud::asset::Loader{});
}

std::unique_ptr<rp::App> application() {
    auto app = std::make_unique<rp::App>();
    app->add_plugins(rp::DefaultPlugins(), render_toolkit::shader::PbrShaderPlugin());
    rp::init_asset<render_platform::render::Mesh>(*app);
    rp::init_asset<render_platform::render::StandardMaterial>(*app);
    app->add_plugins(zirivirid::MultibodyPlugins());
    app->finish();
    app->update();
    return app;
}

zirivirid::io::SceneLoadingSettings worlds() {
    zirivirid::io::SceneLoadingSettings settings;
    settings.instances.clear();
    for (std::size_t i = 0; i < kWorlds; ++i) {
        settings.instances.push_back({.offset = {float(i % 32), float(i / 32), 0.0f}});
    }
    return settings;
}

void spawn(rp::World& world, rararerud_core::model::Model model) {
    world.commands().queue(zirivirid::command::SpawnSceneFromModel{{}, worlds(), std::move(model)});
    world.flush();
}

void BM_SyncVisuals(benchmark::State& state) {
    const std::unique_ptr<rp::App> app = application();
    spawn(app->world(), robot());
    if (app->world().resource<rararerud::rararerud::RarareRud>().instances.items.size() != kWorlds) {
        state.SkipWithError("the spawn failed");
        return;
    }
    zirivirid::update::sys_sync_visuals(app->world());
    const std::size_t allocations =
        bench::count_allocations([&] { zirivirid::update::sys_sync_visuals(app->world()); });
    for (auto _ : state) zirivirid::update::sys_sync_visuals(app->world());
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["links"] = static_cast<double>(kWorlds * (kLinks + 1));
}
BENCHMARK(BM_SyncVisuals)->Unit(benchmark::kMicrosecond);

void BM_SpawnFromModel(benchmark::State& state) {
    const std::unique_ptr<rp::App> app = application();
    const rararerud_core::model::Model model = robot();
    for (auto _ : state) spawn(app->world(), model.clone());
}
BENCHMARK(BM_SpawnFromModel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

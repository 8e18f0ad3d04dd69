// The end-to-end batch frame on lavapipe: N worlds, each a robot of six links
// (about T triangles in all) posed anew every frame, seen by one camera per
// world at P x P in RgbDepth; each frame writes every world's poses, runs the
// batch world's synchronisation, renders every world, linearises the output
// and reads it back into host arrays. The link mesh is made as scene
// spawning makes it: a canonical mesh turned into a render mesh, simplified
// first when there are more than 100 worlds.
//
//   BM_BatchFrame/{worlds}/{tile}/{triangles}/{shadows}
//
// With shadows 1 the shared sun has its shadows on (batch images are drawn
// without shadows, so it costs what 0 does); 0 is the frame of the
// performance preset, shadows off.
//
// Counters: frames_per_s, triangles (per world, as drawn), and the mean
// milliseconds per frame of each stage: poses (the host writing the copies'
// transforms), sync (update up to the batch world's synchronisation,
// transform propagation), render (the batch cameras' passes and
// post-resolve), linearise, readback. BATCH_BENCH_SHARDS sets the render
// devices (default 0: one per hardware thread, at most 16); run with
// `taskset -c 0` and BATCH_BENCH_SHARDS=1 for one core.
// BATCH_BENCH_SIMPLIFY=0 keeps the full meshes at any world count, to weigh
// the simplification.

#include <batch_render/host_readback.hpp>
#include <batch_render/linearization.hpp>
#include <batch_render/plugin.hpp>
#include <batch_render/types.hpp>

#include <basic_render/plugin.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/light.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/render_plugin.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <zirivirid/io/render/tsd_mesh.hpp>
#include <zirivirid/scene/spawn.hpp>

#include <rararerud_mesh_cooking/toolkit/meshopt.hpp>
#include <tarquen_scene_descriptor/assets/mesh_data.hpp>

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace render_platform;
using Clock = std::chrono::steady_clock;
using batch_render::types::BatchableCamera;
using batch_render::types::BatchableMesh;
using batch_render::types::BatchRenderMode;

constexpr std::uint32_t kLinks = 6;

/// Stage boundaries of one frame (a resource written by marker systems).
struct StageClock {
    enum Mark { frame_start, synced, rendered, linearised, read_back, count };
    std::array<Clock::time_point, count> at{};
};

template <StageClock::Mark M>
void mark(app::World& world) {
    world.resource_mut<StageClock>().bypass_change_detection().at[M] = Clock::now();
}

std::uint32_t shards_from_environment() {
    const char* value = std::getenv("BATCH_BENCH_SHARDS");
    return value == nullptr ? 0u : static_cast<std::uint32_t>(std::atoi(value));
}

bool simplify_from_environment() {
    const char* value = std::getenv("BATCH_BENCH_SIMPLIFY");
    return value == nullptr || std::string(value) != "0";
}

/// A link: a uv sphere of about `triangles` / kLinks triangles (s sectors and
/// s / 2 stacks make about s^2) as a canonical mesh, simplified as spawning
/// does for `worlds` worlds, as a render mesh.
render::Mesh link_mesh(std::uint32_t worlds, std::uint32_t triangles) {
    const auto sectors = static_cast<std::uint32_t>(std::max(4.0, std::round(std::sqrt(static_cast<double>(triangles) / kLinks))));
    const render::Mesh sphere = render::Mesh::uv_sphere(1.0f, sectors, std::max(2u, sectors / 2));
    tarquen_scene_descriptor::assets::MeshData canonical;
    canonical.name = "link";
    canonical.vertices = sphere.positions;
    canonical.normal = sphere.normals;
    canonical.texcoord = sphere.uvs;
    canonical.triangles.emplace();
    for (std::size_t i = 0; i + 2 < sphere.indices.size(); i += 3) {
        canonical.triangles->push_back({sphere.indices[i], sphere.indices[i + 1], sphere.indices[i + 2]});
    }
    if (worlds > zirivirid::scene::kSimplifyAbove && simplify_from_environment()) {
        canonical = rararerud_mesh_cooking::toolkit::simplify(canonical);
    }
    return zirivirid::io::render::from_tsd_mesh(canonical, false);
}

std::unique_ptr<app::App> make_app(std::uint32_t worlds, std::uint32_t tile, const render::Mesh& link_shape, bool shadows) {
    auto application = std::make_unique<app::App>();
    application->add_plugins(app::TransformPlugin(), app::VisibilityPlugin());
    render::RenderPlugin render_plugin;
    render_plugin.options.label = "batch-bench";
    application->add_plugins(std::move(render_plugin));
    batch_render::BatchRenderPlugin batch;
    batch.core.shard_count = shards_from_environment();
    application->add_plugins(std::move(batch), batch_render::readback::HostReadbackPlugin());

    app::World& w = application->world();
    w.init_resource<StageClock>();
    application->add_systems(app::First{}, app::system("bench::frame_start", mark<StageClock::frame_start>));
    application->add_systems(app::PostUpdate{}, app::system("bench::synced", mark<StageClock::synced>).after("render_platform::app::propagate_transforms"));
    application->add_systems(basic_render::Batch3d{}, app::system("bench::rendered", mark<StageClock::rendered>)
                                                          .after("basic_render::resolve::post_resolve_pass")
                                                          .before("batch_render::linearization::prepare_io_bind_group"));
    application->add_systems(basic_render::Batch3d{}, app::system("bench::linearised", mark<StageClock::linearised>)
                                                          .after(batch_render::linearization::LINEARIZATION_LABEL)
                                                          .before("batch_render::readback::read_back_outputs"));
    application->add_systems(basic_render::Batch3d{},
                             app::system("bench::read_back", mark<StageClock::read_back>).after("batch_render::readback::read_back_outputs"));

    auto& meshes = w.resource_mut<app::Assets<render::Mesh>>().bypass_change_detection();
    auto& materials = w.resource_mut<app::Assets<render::StandardMaterial>>().bypass_change_detection();
    const auto link = meshes.add(link_shape);
    render::StandardMaterial material;
    material.base_color = {0.8f, 0.4f, 0.2f, 1.0f};
    const auto paint = materials.add(material);
    for (std::uint32_t i = 0; i < worlds; ++i) {
        for (std::uint32_t l = 0; l < kLinks; ++l) {
            app::Transform t = app::Transform::from_xyz(0.0f, 0.3f * static_cast<float>(l), 0.0f);
            t.scale = Eigen::Vector3f(0.08f, 0.16f, 0.08f);
            w.spawn(render::Mesh3d{link}, render::MeshMaterial3d<render::StandardMaterial>{paint}, t, BatchableMesh{i, l, 0});
        }
        app::Transform eye = app::Transform::from_xyz(0.4f * std::sin(0.37f * static_cast<float>(i)), 1.0f, 2.5f);
        eye.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), (Eigen::Vector3f(0, 0.8f, 0) - eye.translation).normalized());
        render::Camera camera;
        camera.target = render::NoTarget{};
        w.spawn(camera, eye, BatchableCamera{i, 0, tile, tile, BatchRenderMode::RgbDepth});
    }
    app::Transform sun;
    sun.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), Eigen::Vector3f(0.4f, 1.0f, 0.7f).normalized());
    render::DirectionalLight light{Eigen::Vector3f::Ones(), 3000.0f};
    light.shadows_enabled = shadows;
    w.spawn(light, sun);
    return application;
}

/// Every world's links swing by their own phase: a chain bending at each joint.
void write_poses(app::World& world, float time) {
    for (auto [marker, transform] : world.query<const BatchableMesh, app::Transform>()) {
        const float angle = 0.3f * std::sin(time + 0.1f * static_cast<float>(marker.world_index)) * static_cast<float>(marker.object_index);
        auto& t = transform.write();
        t.translation.x() = 0.3f * std::sin(angle) * static_cast<float>(marker.object_index);
        t.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(angle, Eigen::Vector3f::UnitZ()));
    }
}

void BM_BatchFrame(benchmark::State& state) {
    const auto worlds = static_cast<std::uint32_t>(state.range(0));
    const auto tile = static_cast<std::uint32_t>(state.range(1));
    const auto triangles = static_cast<std::uint32_t>(state.range(2));
    const render::Mesh link = link_mesh(worlds, triangles);
    const auto application = make_app(worlds, tile, link, state.range(3) != 0);
    application->update();  // build, pipelines, uploads
    application->update();
    app::World& world = application->world();
    using ms = std::chrono::duration<double, std::milli>;
    double poses = 0, sync = 0, render = 0, linearise = 0, readback = 0;
    float time = 0.0f;
    for (auto _ : state) {
        const auto start = Clock::now();
        write_poses(world, time += 0.05f);
        const auto posed = Clock::now();
        application->update();
        const auto& at = world.resource<StageClock>().at;
        poses += ms(posed - start).count();
        sync += ms(at[StageClock::synced] - at[StageClock::frame_start]).count();
        render += ms(at[StageClock::rendered] - at[StageClock::synced]).count();
        linearise += ms(at[StageClock::linearised] - at[StageClock::rendered]).count();
        readback += ms(at[StageClock::read_back] - at[StageClock::linearised]).count();
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(kLinks * (link.indices.size() / 3));
    state.counters["poses_ms"] = poses / frames;
    state.counters["sync_ms"] = sync / frames;
    state.counters["render_ms"] = render / frames;
    state.counters["linearise_ms"] = linearise / frames;
    state.counters["readback_ms"] = readback / frames;
    const auto& host = world.resource<batch_render::readback::HostOutputs>();
    if (host.outputs.empty() || host.outputs[0].shape[0] != worlds) state.SkipWithError("the batch outputs were not read back");
}

BENCHMARK(BM_BatchFrame)
    ->Args({1024, 64, 5000, 0})
    ->Args({1024, 64, 5000, 1})
    ->Args({1024, 64, 500, 0})
    ->Args({16, 256, 5000, 0})
    ->Args({4096, 32, 5000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

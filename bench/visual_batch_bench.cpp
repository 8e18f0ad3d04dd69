// A real URDF arm (the shared data's bravo7) spawned into 1,024 worlds by the
// scene visuals and drawn by the batch world: one depth-only camera of
// 32 x 32 per world, read back as a (1024, 32, 32, 1) host array. Reports
// the spawn and the first frames (build and draw) once, then the steady
// frame time. The played case spawns the worlds through the application
// core and steps them every frame, the batch outputs following the visuals;
// it counts the worlds whose block changed between two frames.

#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/multibody_plugins.hpp>
#include <zirivirid/visual/visual.hpp>

#include <batch_render/host_readback.hpp>
#include <batch_render/plugin.hpp>
#include <rararerud/loader.hpp>
#include <test_support/world_scene.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/default_plugins.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/render/render_plugin.hpp>
#include <render_toolkit/visual/visual_config.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;

// Passed to the asset, model and instance spawns and used in the shape checks, so these must all
// agree on it.
constexpr std::size_t kWorlds = 1024;
constexpr std::uint64_t kTile = 32;

// The URDF is loaded as a scene description first, so that a camera can be added before it is
// compiled into a model. The camera keeps its default pose here, because the depth benchmark
// places each world's camera itself.
rararerud_core::model::Model arm() {
    const std::filesystem::path file =
        std::filesystem::path(RARARERUD_ROBOTS_DATA_DIR) / "robots/bravo7_description/urdf/bravo7_no_ee.urdf";
    tarquen_scene_descriptor::World world = rararerud::loader::TsdLoaderFromFile{file}.try_load();
    tarquen_scene_descriptor::visual::Camera camera;
    camera.depth_only = true;
    camera.fovy = 70.0f;
    camera.resolution_x = kTile;
    camera.resolution_y = kTile;
    world.hierarchy.cameras.push_back(camera);
    return rararerud::loader::SceneLoaderFromTsd{std::move(world)}.try_load();
}

/// The arm dropped a little onto a ground plane, seen from the side by its
/// depth camera, so that it moves and stays in view while it settles.
rararerud_core::model::Model dropped_arm() {
    const std::filesystem::path file =
        std::filesystem::path(RARARERUD_ROBOTS_DATA_DIR) / "robots/bravo7_description/urdf/bravo7_no_ee.urdf";
    tarquen_scene_descriptor::World world = rararerud::loader::TsdLoaderFromFile{file}.try_load();
    // The plane lies at z = -0.3, which leaves the arm room to fall before it settles.
    world.hierarchy.geoms.push_back(rararerud_hl::testing::geom(tarquen_scene_descriptor::multibody::geom::ShapeType::InfinitePlane,
                                                                {0, 0, 0}, Eigen::Vector3f(0, 0, -0.3f), "ground"));
    tarquen_scene_descriptor::visual::Camera camera;
    camera.depth_only = true;
    camera.fovy = 70.0f;
    camera.resolution_x = kTile;
    camera.resolution_y = kTile;
    camera.position = Eigen::Vector3f(1.8f, 0.0f, 0.2f);
    // The columns are the camera's right, up and backward axes in the world. Backward is +x,
    // because the camera stands at x = 1.8 and looks towards the origin; up is +z, and right is z
    // cross x = +y. Swapping the factors of the cross product would give a mirrored matrix, which
    // no quaternion can represent.
    Eigen::Matrix3f axes;
    axes.col(2) = Eigen::Vector3f::UnitX();
    axes.col(1) = Eigen::Vector3f::UnitZ();
    axes.col(0) = axes.col(1).cross(axes.col(2));
    camera.orientation = Eigen::Quaternionf(axes);
    world.hierarchy.cameras.push_back(camera);
    return rararerud::loader::SceneLoaderFromTsd{std::move(world)}.try_load();
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Spawns the visuals by direct calls and queues no simulated scene, so the arms stand still and
// the loop times frames of a static picture.
void BM_Arm1024WorldsDepthFrame(benchmark::State& state) {
    const auto model = arm();
    auto context = std::shared_ptr<render_platform::gpu::GpuContext>(render_platform::gpu::GpuContext::create({}));
    app::App application;
    application.add_plugins(app::AssetPlugin(), app::TransformPlugin(), app::VisibilityPlugin());
    rr::RenderPlugin render;
    render.context = context;
    application.add_plugins(std::move(render));
    application.add_plugins(batch_render::BatchRenderPlugin(), batch_render::readback::HostReadbackPlugin());
    app::World& world = application.world();
    // The config is inserted by hand because the spawn parameters below take a reference to this
    // resource, so it has to exist by then.
    world.insert_resource(render_toolkit::visual::VisualConfig{});

    const auto spawn_start = std::chrono::steady_clock::now();
    const auto assets = zirivirid::io::render::create_render_assets(model, world.resource<app::AssetServer>(), false, {},
                                                                    static_cast<std::uint32_t>(kWorlds));
    auto& images = world.resource_mut<app::Assets<rr::Image>>().bypass_change_detection();
    app::Commands commands = world.commands();
    zirivirid::visual::VisualSystemParams params{
        commands, world.resource_mut<render_toolkit::visual::VisualConfig>().bypass_change_detection()};
    // The model's visuals are spawned once, ahead of the loop that spawns an instance for each
    // world from the same assets.
    zirivirid::visual::spawn_model_visuals(params, model, assets, images, kWorlds, {});
    std::vector<app::Entity> cameras;
    for (std::size_t w = 0; w < kWorlds; ++w) {
        zirivirid::visual::InstanceVisualParams instance;
        instance.world_index = w;
        instance.world_count = kWorlds;
        instance.scene_entity = world.spawn(app::Transform{}, app::Visibility::Inherited);
        zirivirid::visual::spawn_instance_visuals(model, assets, {}, images, params, {}, instance);
        // Spawning goes through the command queue. The flush applies it, so that the scene entity
        // carries its SceneVisualization when the next line reads the camera from it.
        world.flush();
        cameras.push_back(world.get<zirivirid::scene::SceneVisualization>(instance.scene_entity)->cameras.at(0));
    }
    const double spawn_ms = ms_since(spawn_start);
    // Side on, +z up, each world's camera a little further round the arm.
    for (std::size_t w = 0; w < kWorlds; ++w) {
        // The worlds share one full turn: world 0 looks from (1.5, 0, 0.3) and world 256, a
        // quarter of the way, from (0, 1.5, 0.3).
        const float turn = 6.2831853f * static_cast<float>(w) / kWorlds;
        const Eigen::Vector3f eye(1.5f * std::cos(turn), 1.5f * std::sin(turn), 0.3f);
        Eigen::Matrix3f axes;
        // The backward axis drops the eye's height. That keeps it at right angles to +z, so the
        // three columns form a rotation, and the camera looks level instead of tilting down.
        axes.col(2) = Eigen::Vector3f(eye.x(), eye.y(), 0).normalized();
        axes.col(1) = Eigen::Vector3f::UnitZ();
        axes.col(0) = axes.col(1).cross(axes.col(2));
        app::Transform pose = app::Transform::from_translation(eye);
        pose.rotation = Eigen::Quaternionf(axes);
        *world.get_mut<app::Transform>(cameras[w]) = pose;
    }
    const auto first_start = std::chrono::steady_clock::now();
    // These frames run before the loop, so first-time work is reported in its own counter and does
    // not weigh on the steady frame time.
    for (int frame = 0; frame < 4; ++frame) application.update();
    const double first_ms = ms_since(first_start);
    const auto& host = world.resource<batch_render::readback::HostOutputs>();
    // The count is tested first, so outputs[0] is read only when it exists. Returning here also
    // keeps the pixel count below from running on a missing or misshapen output.
    if (host.outputs.size() != 1 || host.outputs[0].shape != std::array<std::size_t, 4>{kWorlds, kTile, kTile, 1}) {
        state.SkipWithError("the batch world produced no (1024, 32, 32, 1) depth output");
        return;
    }
    for (auto _ : state) application.update();
    std::size_t covered = 0;
    // A pixel counts as covered when its depth is finite. The most possible is 1024 x 32 x 32 =
    // 1,048,576, and zero would mean that no camera saw the arm.
    for (const float depth : host.outputs[0].values<float>()) covered += std::isfinite(depth) ? 1 : 0;
    state.counters["spawn_ms"] = spawn_ms;
    state.counters["first_4_frames_ms"] = first_ms;
    state.counters["covered_pixels"] = static_cast<double>(covered);
}
// Wall time is used because CPU time would miss waiting on the GPU and work on other threads. The
// fixed count spares the library's search for an iteration count, which would repeat the whole
// spawn.
BENCHMARK(BM_Arm1024WorldsDepthFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Arm1024WorldsPlayedFrame(benchmark::State& state) {
    auto context = std::shared_ptr<render_platform::gpu::GpuContext>(render_platform::gpu::GpuContext::create({}));
    app::App application;
    application.add_plugins(app::DefaultPlugins());
    rr::RenderPlugin render;
    render.context = context;
    application.add_plugins(std::move(render));
    zirivirid::MultibodyPlugins group;
    group.batch_rendering = true;
    application.add_plugins(std::move(group), batch_render::readback::HostReadbackPlugin());
    application.finish();
    // One frame runs on the empty application before the timers start, so startup work is not
    // charged to the spawn.
    application.update();
    app::World& world = application.world();

    zirivirid::io::SceneLoadingSettings settings;
    // Each entry is one instance of the scene, so default settings repeated kWorlds times ask for
    // 1,024 worlds.
    settings.instances.assign(kWorlds, zirivirid::io::SceneInstanceSettings{});
    const auto spawn_start = std::chrono::steady_clock::now();
    // dropped_arm() is evaluated while the command is built, so spawn_ms includes loading the URDF
    // here, whereas the depth benchmark loads its model before its timer. The flush is what runs
    // the queued command.
    world.commands().queue(zirivirid::command::SpawnSceneFromModel{{}, settings, dropped_arm()});
    world.flush();
    const double spawn_ms = ms_since(spawn_start);
    const auto first_start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 4; ++frame) application.update();
    const double first_ms = ms_since(first_start);
    const auto& host = world.resource<batch_render::readback::HostOutputs>();
    if (host.outputs.size() != 1 || host.outputs[0].shape != std::array<std::size_t, 4>{kWorlds, kTile, kTile, 1}) {
        state.SkipWithError("the played worlds produced no (1024, 32, 32, 1) depth output");
        return;
    }
    for (auto _ : state) application.update();
    // The arm's root is free: it falls onto the ground and settles, and
    // every world's block follows.
    const auto before_values = host.outputs[0].values<float>();
    // The values are copied because the next update may rewrite the output that host refers to,
    // and the comparison needs both frames.
    const std::vector<float> before(before_values.begin(), before_values.end());
    application.update();
    const auto after = host.outputs[0].values<float>();
    const std::size_t stride = host.outputs[0].world_stride();
    std::size_t changed = 0;
    // The worlds lie one after another in the output, world w filling the values from w * stride
    // up to (w + 1) * stride.
    for (std::size_t w = 0; w < kWorlds; ++w) {
        for (std::size_t i = w * stride; i < (w + 1) * stride; ++i) {
            // Equal infinities already compare equal, so the second test matters only for
            // infinities of opposite sign. A pixel that goes from finite to infinite, or back,
            // counts as a change.
            if (before[i] != after[i] && !(std::isinf(before[i]) && std::isinf(after[i]))) {
                ++changed;
                // One differing pixel is enough, so a world is counted at most once and
                // worlds_changed cannot exceed 1,024.
                break;
            }
        }
    }
    state.counters["spawn_ms"] = spawn_ms;
    state.counters["first_4_frames_ms"] = first_ms;
    std::size_t covered = 0;
    // Coverage is taken from the last frame, after the arms have moved, so it also shows whether
    // they are still in view.
    for (const float depth : after) covered += std::isfinite(depth) ? 1 : 0;
    state.counters["worlds_changed"] = static_cast<double>(changed);
    state.counters["covered_pixels"] = static_cast<double>(covered);
}
BENCHMARK(BM_Arm1024WorldsPlayedFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

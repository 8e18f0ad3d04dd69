// The render step on lavapipe: 1,000 lit cubes (12,000 triangles) at
// 1024 x 1024 with depth, each frame drawn and its target read back to the
// host. `--worlds N` runs N applications, each with its own device, on N
// threads at once. `--no-process-settings` leaves LP_NUM_THREADS and the
// malloc thresholds as the process found them (run each mode in its own
// process: the settings are applied once per process).
//
//   render_bench [--worlds N] [--frames F] [--no-process-settings]

#include <render_platform/render/camera.hpp>
#include <render_platform/render/light.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/render_plugin.hpp>
#include <render_platform/render/storage_buffer.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace render_platform;
using Clock = std::chrono::steady_clock;

// Builds one or more independent worlds on the main thread, then times their frames on one thread
// per world. Command-line options feed make_world, which fills an application with cubes, a light,
// a camera and a readback of the camera's target. attach_reader then hooks a byte counter to that
// readback, and it must run only after every World has reached its final place in memory. run
// gives the frame time of one world, and main combines these times with the wall time of the whole
// run.
struct Options {
    int worlds = 1;
    int frames = 30;
    bool process_settings = true;
};

// The app is declared after the context, so it is destroyed first, while this struct still holds
// its reference to the context. Moving a World leaves the App at the same heap address, but
// bytes_read lives inside the struct and changes address with it.
struct World {
    std::shared_ptr<gpu::GpuContext> context;
    std::unique_ptr<app::App> app;
    std::size_t bytes_read = 0;
};

World make_world(const Options& options, int index) {
    gpu::ContextOptions context_options;
    context_options.label = fmt::format("bench-{}", index);
    // Each context is told the total number of worlds, not its own index, so the worlds are all
    // configured alike except for the label.
    context_options.expected_contexts = static_cast<std::uint32_t>(options.worlds);
    context_options.process_settings = options.process_settings;
    World world;
    world.context = std::shared_ptr<gpu::GpuContext>(gpu::GpuContext::create(context_options));
    world.app = std::make_unique<app::App>();
    world.app->add_plugins(app::TransformPlugin(), app::VisibilityPlugin());
    render::RenderPlugin plugin;
    // The pointer is copied, so the plugin and the World share ownership of one context.
    plugin.context = world.context;
    world.app->add_plugins(std::move(plugin));

    // Inside this function the plain name World means the bench struct above; app::World is the
    // entity store of the application.
    app::World& w = world.app->world();
    // These three references stay in use while entities are spawned below, so they must remain
    // valid across spawn calls.
    auto& meshes = w.resource_mut<app::Assets<render::Mesh>>().bypass_change_detection();
    auto& materials = w.resource_mut<app::Assets<render::StandardMaterial>>().bypass_change_detection();
    auto& images = w.resource_mut<app::Assets<render::Image>>().bypass_change_detection();
    // All the cubes share this one mesh handle, while each gets a material of its own in the loop.
    const app::Handle<render::Mesh> cube = meshes.add(render::Mesh::cuboid(0.5f, 0.5f, 0.5f));
    for (int i = 0; i < 1000; ++i) {
        render::StandardMaterial material;
        // The three decimal digits of i select the colour and the grid cell, using integer
        // division. For i = 357 the digits are 7, 5 and 3: red is 0.2 + 0.6 * 7 / 9 = 0.667, and
        // the position is (2.5, 0.5, -1.5). Channels run from 0.2 to 0.8, and the grid is centred
        // on the origin.
        material.base_color = {0.2f + 0.6f * (i % 10) / 9.0f, 0.2f + 0.6f * (i / 10 % 10) / 9.0f, 0.2f + 0.6f * (i / 100) / 9.0f, 1.0f};
        const Eigen::Vector3f at(static_cast<float>(i % 10) - 4.5f, static_cast<float>(i / 10 % 10) - 4.5f, static_cast<float>(i / 100) - 4.5f);
        w.spawn(render::Mesh3d{cube}, render::MeshMaterial3d<render::StandardMaterial>{materials.add(material)},
                app::Transform::from_translation(at).with_rotation(Eigen::Quaternionf(Eigen::AngleAxisf(0.1f * i, Eigen::Vector3f::UnitY()))));
    }
    app::Transform sun;
    sun.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), Eigen::Vector3f(0.4f, 1.0f, 0.7f).normalized());
    w.spawn(render::DirectionalLight{Eigen::Vector3f::Ones(), 3000.0f}, sun);
    const app::Handle<render::Image> target = images.add(render::Image::target(1024, 1024));
    render::Camera camera;
    camera.target = render::ImageTarget{target};
    app::Transform eye = app::Transform::from_xyz(14.0f, 10.0f, 18.0f);
    // Turns the local -Z axis towards the origin, the centre of the grid, from about 24.9 units
    // away. FromTwoVectors takes the shortest arc, so the roll about the view axis is whatever
    // that arc gives.
    eye.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), -eye.translation.normalized());
    w.spawn(camera, render::Camera3d{}, eye);
    // Reads back the same image the camera draws into, which is what the observer in attach_reader
    // counts.
    w.spawn(render::Readback::texture(target));
    return world;
}

void attach_reader(World& world) {
    app::World& w = world.app->world();
    for (auto [entity, readback] : w.query<app::Entity, const render::Readback>()) {
        (void)readback;
        // The observer keeps this raw pointer, so the World must neither move nor die while its
        // app can still run.
        std::size_t* bytes = &world.bytes_read;
        w.add_observer(app::observer("bench::read", [bytes](app::Trigger<render::ReadbackComplete> done) { *bytes += done.event().data.size(); }),
                       {entity});
    }
}

double run(World& world, int frames) {
    // This frame is left out of the returned mean, but main's wall time and byte count include it.
    world.app->update();  // warm-up: pipelines, uploads
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) world.app->update();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A flag given last without a value fails the i + 1 test and falls through to the usage
        // message. The ++i below consumes the value so that it is not parsed as a flag.
        if (arg == "--worlds" && i + 1 < argc) {
            options.worlds = std::atoi(argv[++i]);
        } else if (arg == "--frames" && i + 1 < argc) {
            options.frames = std::atoi(argv[++i]);
        } else if (arg == "--no-process-settings") {
            options.process_settings = false;
        } else {
            fmt::print(stderr, "usage: render_bench [--worlds N] [--frames F] [--no-process-settings]\n");
            return 2;
        }
    }
    try {
        std::vector<World> worlds;
        for (int i = 0; i < options.worlds; ++i) worlds.push_back(make_world(options, i));
        // A separate loop, because push_back may reallocate the vector and move the Worlds, which
        // would leave the observers' byte pointers dangling.
        for (World& world : worlds) attach_reader(world);
        std::vector<double> ms(worlds.size());
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        // i is captured by value since the loop changes it. Each thread writes only its own
        // element of ms, which is already at full size, so no lock is needed.
        for (std::size_t i = 0; i < worlds.size(); ++i) threads.emplace_back([&, i] { ms[i] = run(worlds[i], options.frames); });
        for (std::thread& t : threads) t.join();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        double mean = 0;
        for (double m : ms) mean += m / static_cast<double>(ms.size());
        // Read after the runs, so it shows the value in force once the contexts were created. A
        // null result is replaced below by a printable text.
        const char* threads_env = std::getenv("LP_NUM_THREADS");
        fmt::print("worlds {} frames {} process settings {} LP_NUM_THREADS {}: {:.1f} ms per frame per world ({:.1f} fps each), "
                   "{:.1f} world-frames/s in all; {} bytes read back per world per frame\n",
                   options.worlds, options.frames, options.process_settings ? "on" : "off", threads_env ? threads_env : "(unset)", mean,
                   1000.0 / mean, options.worlds * (options.frames + 1) / wall, worlds[0].bytes_read / (options.frames + 1));
    } catch (const std::exception& error) {
        fmt::print(stderr, "render_bench: {}\n", error.what());
        return 1;
    }
    return 0;
}

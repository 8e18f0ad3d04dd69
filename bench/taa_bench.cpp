// The temporal anti-aliasing node on lavapipe: a 3D camera lit deferred
// into an HDR main texture, with and without `TemporalAntiAliasing`, at
// 1280 x 720 and 256 x 256. The scene (spheres and cubes on a floor under a
// sun, the camera orbiting so that every pixel moves) is the same in both
// runs; the difference of their frame times is the node's time. Runs of
// the two kinds alternate, and the median difference is reported, since
// the shared machine's load drifts.
//
//   taa_bench [--frames F] [--rounds R]

#include <render_toolkit/deferred/deferred_lighting.hpp>
#include <render_toolkit/taa/taa_plugin.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/camera_settings.hpp>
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

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace render_platform;
using Clock = std::chrono::steady_clock;

// One app and the camera entity that orbit() moves. The entity id has a meaning only in this app's
// world, so the two are handed around together.
struct Bench {
    std::unique_ptr<app::App> app;
    app::Entity camera;
};

// Builds the whole scene for one run. Both plugins are added whatever taa says; the flag decides
// only whether the camera gets the TAA component, so all other set-up is the same on both sides of
// the comparison.
Bench make_app(std::uint32_t width, std::uint32_t height, bool taa) {
    Bench bench{std::make_unique<app::App>(), {}};
    bench.app->add_plugins(app::TransformPlugin(), app::VisibilityPlugin(), render::RenderPlugin());
    bench.app->add_plugins(render_toolkit::taa::TemporalAntiAliasPlugin(), render_toolkit::deferred::DeferredPbrLightingPlugin());
    app::World& w = bench.app->world();
    auto& meshes = w.resource_mut<app::Assets<render::Mesh>>().bypass_change_detection();
    auto& materials = w.resource_mut<app::Assets<render::StandardMaterial>>().bypass_change_detection();
    auto& images = w.resource_mut<app::Assets<render::Image>>().bypass_change_detection();
    // Adds a new material on each call, even for a colour used before. The prop colours repeat
    // after 15 (3 reds by 5 greens), so the 40 props share 15 colours but hold 40 materials.
    const auto material = [&](const Eigen::Vector4f& color) {
        render::StandardMaterial m;
        m.base_color = color;
        return materials.add(std::move(m));
    };
    const app::Handle<render::Mesh> sphere = meshes.add(render::Mesh::uv_sphere(0.25f, 32, 16));
    const app::Handle<render::Mesh> cube = meshes.add(render::Mesh::cuboid(0.4f, 0.4f, 0.4f));
    for (int i = 0; i < 40; ++i) {
        // Props stand 9 degrees apart on a circle of radius 2.5, so prop 10 is at (0, 2.5). Their
        // centres lie at the spheres' radius, 0.25, above the floor at z = 0.
        const float angle = 6.2831853f * static_cast<float>(i) / 40.0f;
        const Eigen::Vector4f color{0.3f + 0.3f * static_cast<float>(i % 3), 0.3f + 0.15f * static_cast<float>(i % 5), 0.5f, 1.0f};
        w.spawn(render::Mesh3d{i % 2 == 0 ? sphere : cube}, render::MeshMaterial3d<render::StandardMaterial>{material(color)},
                app::Transform::from_xyz(2.5f * std::cos(angle), 2.5f * std::sin(angle), 0.25f));
    }
    app::Transform floor;
    // A quarter turn about x carries +y to +z, which lays the plane flat in a scene where z is up.
    floor.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(1.5707963f, Eigen::Vector3f::UnitX()));
    w.spawn(render::Mesh3d{meshes.add(render::Mesh::plane(20.0f))},
            render::MeshMaterial3d<render::StandardMaterial>{material({0.5f, 0.5f, 0.45f, 1.0f})}, floor);
    app::Transform sun;
    // Turns the light's local +z towards (0.4, 0.3, 1), so its local -z points down at a slant.
    sun.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), Eigen::Vector3f(0.4f, 0.3f, 1.0f).normalized());
    w.spawn(render::DirectionalLight{Eigen::Vector3f::Ones(), 8000.0f}, sun);

    // One handle serves twice: the camera draws into this image and the readback spawned at the
    // end copies from it.
    const app::Handle<render::Image> target = images.add(render::Image::target(width, height));
    render::Camera camera;
    camera.target = render::ImageTarget{target};
    // The prepasses, HDR, tone mapping and disabled multisampling are set in both kinds of run.
    // Their cost therefore cancels when the two frame times are subtracted; moving one of them
    // under the taa flag would count it as the node's time.
    bench.camera = w.spawn(camera, render::Camera3d{}, app::Transform(), render::DepthPrepass{}, render::MotionVectorPrepass{},
                           render::DeferredPrepass{}, render::Hdr{}, render::Tonemapping::aces_fitted, render::Msaa::off());
    if (taa) w.insert(bench.camera, render_toolkit::taa::TemporalAntiAliasing{});
    w.spawn(render::Readback::texture(target));
    return bench;
}

// The camera on a circle around the props, a little further each frame.
void orbit(Bench& bench, int frame) {
    // One frame turns the camera by 0.01 rad; with 3 warm-up and 20 timed frames the last angle is
    // 0.22 rad, about 13 degrees.
    const float angle = 0.01f * static_cast<float>(frame);
    app::Transform eye = app::Transform::from_xyz(6.0f * std::cos(angle), 6.0f * std::sin(angle), 4.0f);
    // Turns the view axis, local -z, towards the middle of the ring at the height of the props'
    // centres. The translation must already be set, since the direction is computed from it.
    eye.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), (Eigen::Vector3f(0, 0, 0.25f) - eye.translation).normalized());
    *bench.app->world().get_mut<app::Transform>(bench.camera) = eye;
}

// Mean time of one update over a run. Each call builds its own app, so nothing is carried from one
// run to the next; frames must be at least 1 because the total is divided by it.
double frame_ms(std::uint32_t width, std::uint32_t height, bool taa, int frames) {
    Bench bench = make_app(width, height, taa);
    bench.app->finish();
    // Warm-up: pipelines, uploads, the history textures.
    for (int i = 0; i < 3; ++i) {
        // The camera moves during the warm-up too, with the frame numbers 0 to 2.
        orbit(bench, i);
        bench.app->update();
    }
    // The clock starts after the scene is built and warmed up, and is read again before the app is
    // torn down, so neither end of the app's life is counted.
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        // Numbering goes on from the warm-up, so the camera does not jump back to its start on the
        // first timed frame.
        orbit(bench, 3 + f);
        bench.app->update();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

// Takes a copy because it sorts. For an even count it returns the upper of the two middle values,
// so {1, 2, 3, 4} gives 3; the list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 20, rounds = 5;
    for (int i = 1; i < argc; ++i) {
        // A flag that comes last without a value fails the i + 1 test and ends in the usage
        // message.
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else {
            fmt::print(stderr, "usage: taa_bench [--frames F] [--rounds R]\n");
            return 2;
        }
    }
    // atoi turns text that is not a number into 0, so this check catches that as well as small
    // values. Later code relies on it: frames is a divisor and rounds is the length of the lists
    // given to median().
    if (frames < 1 || rounds < 1) {
        fmt::print(stderr, "taa_bench: --frames and --rounds must be at least 1\n");
        return 2;
    }
    const char* threads = std::getenv("LP_NUM_THREADS");
    fmt::print("lavapipe threads: {}\n", threads != nullptr ? threads : fmt::format("{} (all cores)", std::thread::hardware_concurrency()));
    const std::uint32_t sizes[][2] = {{1280, 720}, {256, 256}};
    for (const auto& size : sizes) {
        std::vector<double> without, with, node;
        for (int r = 0; r < rounds; ++r) {
            without.push_back(frame_ms(size[0], size[1], false, frames));
            with.push_back(frame_ms(size[0], size[1], true, frames));
            // The difference is taken within a round, between two neighbouring runs. Its median
            // need not equal the difference of the printed medians: without {10, 20, 12} and with
            // {13, 22, 19} have medians 12 and 19, yet the differences {3, 2, 7} have median 3.
            node.push_back(with.back() - without.back());
        }
        fmt::print("{} x {}: frame {:.2f} ms without TAA, {:.2f} ms with; the TAA node {:.2f} ms (median of {} rounds, min {:.2f}, max {:.2f})\n",
                   size[0], size[1], median(without), median(with), median(node), rounds, *std::min_element(node.begin(), node.end()),
                   *std::max_element(node.begin(), node.end()));
    }
    return 0;
}

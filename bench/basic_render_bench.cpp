// The batch renderer on lavapipe: N worlds (1,024 by default) at 64 x 64 in
// one square target in RgbDepth mode, one sphere per world of about
// `--triangles` triangles (5,000 by default), drawn over `--shards` K devices
// (each on its own thread). Render only: the depth conversion runs, no
// read-back to the host. LP_NUM_THREADS, when set, is kept; otherwise each
// shard device gets hardware threads / K.
//
//   basic_render_bench [--worlds N] [--tile P] [--triangles T] [--shards K] [--frames F]

#include <basic_render/multi_view/camera.hpp>
#include <basic_render/multi_view/types.hpp>
#include <basic_render/overrides/mode.hpp>
#include <basic_render/plugin.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/light.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/render_plugin.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <Eigen/Geometry>
#include <Eigen/LU>

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace render_platform;
using Clock = std::chrono::steady_clock;

// Defaults for a run without arguments; main overwrites single fields from the command line before
// make_app reads them.
struct Options {
    std::uint32_t worlds = 1024;
    std::uint32_t tile = 64;
    std::uint32_t triangles = 5000;
    std::uint32_t shards = 1;
    int frames = 10;
};

// Builds the whole scene up front: plugins first, since the asset stores fetched below must
// already exist, then the sphere, the light and the camera. No frame is run here; main's first
// update does that.
std::unique_ptr<app::App> make_app(const Options& options) {
    auto application = std::make_unique<app::App>();
    application->add_plugins(app::TransformPlugin(), app::VisibilityPlugin());
    render::RenderPlugin render_plugin;
    render_plugin.options.label = "bench-main";
    application->add_plugins(std::move(render_plugin));
    basic_render::OverrideCorePlugin core;
    core.shard_count = options.shards;
    application->add_plugins(std::move(core));

    app::World& w = application->world();
    // The three stores are filled without marking the resources themselves as changed.
    auto& meshes = w.resource_mut<app::Assets<render::Mesh>>().bypass_change_detection();
    auto& materials = w.resource_mut<app::Assets<render::StandardMaterial>>().bypass_change_detection();
    auto& images = w.resource_mut<app::Assets<render::Image>>().bypass_change_detection();
    // A uv sphere of s sectors and s / 2 stacks has about s^2 triangles.
    const auto sectors = static_cast<std::uint32_t>(std::max(4.0, std::round(std::sqrt(static_cast<double>(options.triangles)))));
    std::vector<app::Transform> transforms;
    std::vector<Eigen::Matrix4f> views;
    for (std::uint32_t i = 0; i < options.worlds; ++i) {
        // The angle grows by 0.37 rad per world, so neighbouring tiles show the sphere and the eye
        // in different places. Each sphere centre lies on a circle of radius 0.3 around the
        // origin.
        const float a = 0.37f * static_cast<float>(i);
        transforms.push_back(app::Transform::from_xyz(0.3f * std::cos(a), 0.3f * std::sin(a), 0.0f));
        app::Transform eye = app::Transform::from_xyz(0.5f * std::sin(a), 0.4f, 3.0f);
        // Turns the camera's viewing axis, -Z, towards the origin. The eye is at least 3 units
        // away, so the normalisation never divides by zero.
        eye.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), -eye.translation.normalized());
        Eigen::Matrix4f world_from_view = Eigen::Matrix4f::Identity();
        // The affine part fills the upper three rows and the identity keeps the last at 0 0 0 1,
        // which makes the matrix invertible as a whole. The inverse, taking world to view, is what
        // gets stored.
        world_from_view.topRows<3>() = eye.compute_affine();
        views.push_back(world_from_view.inverse());
    }
    render::StandardMaterial material;
    material.base_color = {0.8f, 0.4f, 0.2f, 1.0f};
    // One entity stands for the sphere in every world: the mesh and material are shared, and
    // transforms[i] places it in world i, in the same order as views[i]. With 5000 triangles the
    // square root is 70.7, which gives 71 sectors and 35 stacks.
    w.spawn(render::Mesh3d{meshes.add(render::Mesh::uv_sphere(1.0f, sectors, std::max(2u, sectors / 2)))},
            render::MeshMaterial3d<render::StandardMaterial>{materials.add(material)}, app::Transform(),
            basic_render::multi_view::types::BatchedTransform{transforms});
    app::Transform sun;
    sun.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), Eigen::Vector3f(0.4f, 1.0f, 0.7f).normalized());
    w.spawn(render::DirectionalLight{Eigen::Vector3f::Ones(), 3000.0f}, sun);

    // The smallest square grid that holds every world: 1024 worlds give 32 by 32 tiles, and at 64
    // pixels a side of 2048. A count that is no square leaves tiles over, as 1000 worlds also take
    // a 32 by 32 grid but fill 1000 of its 1024 tiles.
    const auto grid = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(options.worlds))));
    const std::uint32_t side = grid * options.tile;
    basic_render::overrides::types::OverridePass pass;
    pass.size = {side, side};
    // The colour and depth outputs and the camera's own target are separate images of the same
    // size, so a tile covers the same pixels in each.
    pass.target = images.add(render::Image::target(side, side, render::TextureFormat::rgba8_unorm));
    pass.depth_target = images.add(render::Image::target(side, side, render::TextureFormat::r32_float));
    render::Camera camera;
    camera.target = render::ImageTarget{images.add(render::Image::target(side, side))};
    // The views are moved into the batched camera, so they can't be used after this spawn.
    w.spawn(camera, render::Camera3d{}, app::Transform(), basic_render::overrides::CameraRenderMode::RgbDepth, pass,
            basic_render::multi_view::camera::BatchedCamera::create(grid, grid, side, side, std::move(views)));
    return application;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Reads the argument after the option and advances i past it, so the loop goes on with the
        // next option. It must be called at most once per option.
        const auto value = [&] { return static_cast<std::uint32_t>(std::atoi(argv[++i])); };
        // Every option takes a value, so a last argument without one ends in the usage text
        // whatever its name. This also keeps the read in value() inside argv.
        if (i + 1 >= argc) {
            fmt::print(stderr, "usage: basic_render_bench [--worlds N] [--tile P] [--triangles T] [--shards K] [--frames F]\n");
            return 2;
        }
        if (arg == "--worlds") {
            options.worlds = value();
        } else if (arg == "--tile") {
            options.tile = value();
        } else if (arg == "--triangles") {
            options.triangles = value();
        } else if (arg == "--shards") {
            // At least one device is needed to draw, so 0, or text that atoi reads as 0, becomes
            // 1.
            options.shards = std::max(1u, value());
        } else if (arg == "--frames") {
            options.frames = static_cast<int>(value());
        } else {
            fmt::print(stderr, "usage: basic_render_bench [--worlds N] [--tile P] [--triangles T] [--shards K] [--frames F]\n");
            return 2;
        }
    }
    const std::unique_ptr<app::App> application = make_app(options);
    application->update();  // warm-up: pipelines, uploads
    // The clock starts after the warm-up frame, which keeps one-off pipeline creation and uploads
    // out of the mean.
    const auto start = Clock::now();
    for (int f = 0; f < options.frames; ++f) application->update();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / options.frames;
    // Only reported here, so that results from different thread settings can be told apart.
    const char* lp = std::getenv("LP_NUM_THREADS");
    // Both rates follow from the mean frame time, with one draw counted per world: 25 ms per frame
    // at 1024 worlds prints 40 frames/s and 40960 draws/s.
    fmt::print("worlds {} tile {} triangles/world ~{} shards {} LP_NUM_THREADS {}: {:.1f} ms/frame, {:.2f} frames/s, {:.0f} draws/s\n",
               options.worlds, options.tile, options.triangles, options.shards, lp ? lp : "(unset)", ms, 1000.0 / ms,
               options.worlds * 1000.0 / ms);
    return 0;
}

// The render step on lavapipe: a 1280 x 720 view of 20 overlapping lit
// transparent quads (two of them transmissive) in front of an opaque wall,
// with order-independent transparency and without it, each frame drawn and
// its target read back to the host. Prints the median milliseconds per
// frame of each and what the fragment lists add.
//
//   transparency_bench [--frames F]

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

#include <Eigen/Geometry>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace render_platform;
using Clock = std::chrono::steady_clock;

// A renderer with a GPU context of its own. Members are destroyed in reverse order, so the app
// goes before this struct lets go of its share of the context.
struct Bench {
    std::shared_ptr<gpu::GpuContext> context;
    std::unique_ptr<app::App> app;
    app::Entity camera;
};

// Builds the same scene for both sides of the comparison; fragment_lists only decides whether the
// camera gets the order-independent transparency component.
Bench make_bench(bool fragment_lists) {
    Bench bench;
    bench.context = std::shared_ptr<gpu::GpuContext>(gpu::GpuContext::create(gpu::ContextOptions{}));
    bench.app = std::make_unique<app::App>();
    bench.app->add_plugins(app::TransformPlugin(), app::VisibilityPlugin());
    render::RenderPlugin plugin;
    // The context must be set before the plugin is moved into the app below.
    plugin.context = bench.context;
    bench.app->add_plugins(std::move(plugin));

    app::World& w = bench.app->world();
    auto& meshes = w.resource_mut<app::Assets<render::Mesh>>().bypass_change_detection();
    auto& materials = w.resource_mut<app::Assets<render::StandardMaterial>>().bypass_change_detection();
    auto& images = w.resource_mut<app::Assets<render::Image>>().bypass_change_detection();
    render::StandardMaterial wall;
    wall.base_color = {0.6f, 0.55f, 0.5f, 1.0f};
    // The wall is centred at z = -3, behind all pane centres, which run from z = -2 to 0.85.
    w.spawn(render::Mesh3d{meshes.add(render::Mesh::cuboid(12.0f, 8.0f, 0.2f))}, render::MeshMaterial3d<render::StandardMaterial>{materials.add(wall)},
            app::Transform::from_xyz(0.0f, 0.0f, -3.0f));
    const app::Handle<render::Mesh> pane = meshes.add(render::Mesh::plane(3.0f, 2.2f));
    // Pane centres are only 0.3 apart in x while a pane is 3 wide, so many of them cover the same
    // pixel and the blending work per pixel is high.
    for (int i = 0; i < 20; ++i) {
        render::StandardMaterial material;
        // The remainders by 4 and by 5 together repeat only after 20, so no two panes have the
        // same colour. The alpha of 0.35 lets the panes behind show through.
        material.base_color = {0.3f + 0.6f * (i % 4) / 3.0f, 0.3f + 0.6f * (i % 5) / 4.0f, 0.9f - 0.6f * (i % 3) / 2.0f, 0.35f};
        material.alpha_mode = render::AlphaBlend{};
        material.double_sided = true;
        // True for panes 0 and 10, the two transmissive ones.
        if (i % 10 == 0) {
            material.specular_transmission = 0.9f;
            material.thickness = 0.1f;
        }
        const Eigen::Vector3f at(-3.0f + 0.3f * static_cast<float>(i), 0.15f * static_cast<float>(i % 7) - 0.5f,
                                 -2.0f + 0.15f * static_cast<float>(i));
        // The right-hand rotation acts first: a quarter turn about x stands the plane upright,
        // then a turn about y of -0.8 to 0.8 rad in steps of 0.4 swings it sideways. Neighbours
        // with different turns cut through each other, as panes 0 and 1 do, so no single order of
        // whole panes is right at every pixel.
        w.spawn(render::Mesh3d{pane}, render::MeshMaterial3d<render::StandardMaterial>{materials.add(material)},
                app::Transform::from_translation(at).with_rotation(
                    Eigen::Quaternionf(Eigen::AngleAxisf(0.4f * static_cast<float>(i % 5) - 0.8f, Eigen::Vector3f::UnitY()) *
                                       Eigen::AngleAxisf(0.5f * std::numbers::pi_v<float>, Eigen::Vector3f::UnitX()))));
    }
    app::Transform sun;
    sun.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), Eigen::Vector3f(0.4f, 1.0f, 0.7f).normalized());
    w.spawn(render::DirectionalLight{Eigen::Vector3f::Ones(), 3000.0f}, sun);
    const app::Handle<render::Image> target = images.add(render::Image::target(1280, 720));
    render::Camera camera;
    camera.target = render::ImageTarget{target};
    // The camera keeps its default rotation and looks along -z from z = 6, so panes with a higher
    // index have centres nearer to it.
    bench.camera = w.spawn(camera, render::Camera3d{}, app::Transform::from_xyz(0.0f, 0.0f, 6.0f));
    // The only difference between the two benches; anything else set differently would show up in
    // the reported percentage.
    if (fragment_lists) w.insert(bench.camera, render::OrderIndependentTransparencySettings{});
    w.spawn(render::Readback::texture(target));
    return bench;
}

// Times a single update. Nothing in the scene moves between calls, so successive frames ask for
// the same picture and their times can be pooled.
double frame_ms(Bench& bench) {
    const auto start = Clock::now();
    bench.app->update();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's frame order is kept. With 30 frames it picks index 15, the
// 16th smallest time.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 30;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Any other argument, or the flag without a value, prints the usage and exits with 2
        // before a GPU context is made.
        if (arg == "--frames" && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else {
            fmt::print(stderr, "usage: transparency_bench [--frames F]\n");
            return 2;
        }
    }
    // Both benches stay alive to the end, which lets their frames alternate without building a
    // scene again.
    Bench sorted = make_bench(false);
    Bench lists = make_bench(true);
    // Warm-up: pipelines, uploads, and the fragment buffer grown to what the view needs.
    for (int f = 0; f < 3; ++f) {
        // The returned times are dropped here, so the slow first frames do not enter the medians.
        frame_ms(sorted);
        frame_ms(lists);
    }
    // Frames of the two taken in turn, so that a change in the machine's load meets both.
    std::vector<double> sorted_ms, lists_ms;
    for (int f = 0; f < frames; ++f) {
        sorted_ms.push_back(frame_ms(sorted));
        lists_ms.push_back(frame_ms(lists));
    }
    const double without = median(sorted_ms), with = median(lists_ms);
    fmt::print("1280 x 720, 20 transparent panes (2 transmissive), median of {} frames each\n", frames);
    fmt::print("  sorted by centres:             {:8.2f} ms/frame\n", without);
    fmt::print("  order-independent (8 layers):  {:8.2f} ms/frame\n", with);
    // The added cost relative to the sorted frame: 10 ms without and 12.5 ms with gives 25.0 %. It
    // is negative when the lists are faster.
    fmt::print("  fragment lists add             {:8.1f} %\n", 100.0 * (with - without) / without);
    return 0;
}

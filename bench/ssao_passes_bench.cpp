// The three ambient-occlusion passes (depth preprocessing, occlusion,
// denoise) on lavapipe with 16 threads, at 1280 x 720 and 256 x 256, for
// `High` and `Ultra`: the frame of a deferred HDR camera with the component
// minus the same frame without it. The scene: a floor, a wall and a ring of
// spheres and cubes on the floor, one directional light. The machine's load
// is printed with the times, as it moves them.
//
//   ssao_passes_bench [--frames F]

#include <render_toolkit/deferred/deferred_lighting.hpp>
#include <render_toolkit/ssao/ssao_plugin.hpp>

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

#include "app_frames.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using namespace render_platform;
using Level = render_toolkit::ssao::ScreenSpaceAmbientOcclusionQualityLevel;

// Without a level the application still has the same plugins, scene and prepasses and lacks only
// the occlusion component, so subtracting its frame time leaves the cost of the occlusion passes.
std::unique_ptr<app::App> make_app(std::uint32_t width, std::uint32_t height, std::optional<Level> level) {
    auto application = std::make_unique<app::App>();
    application->add_plugins(app::TransformPlugin(), app::VisibilityPlugin(), render::RenderPlugin());
    application->add_plugins(render_toolkit::ssao::ScreenSpaceAmbientOcclusionExtPlugin(), render_toolkit::deferred::DeferredPbrLightingPlugin());
    app::World& w = application->world();
    auto& meshes = w.resource_mut<app::Assets<render::Mesh>>().bypass_change_detection();
    auto& materials = w.resource_mut<app::Assets<render::StandardMaterial>>().bypass_change_detection();
    auto& images = w.resource_mut<app::Assets<render::Image>>().bypass_change_detection();
    render::StandardMaterial grey;
    grey.base_color = {0.6f, 0.6f, 0.6f, 1.0f};
    const auto material = materials.add(std::move(grey));
    // Adds a new mesh asset on each call, while the one grey material is shared by everything
    // spawned.
    const auto spawn = [&](render::Mesh mesh, const app::Transform& at) {
        w.spawn(render::Mesh3d{meshes.add(std::move(mesh))}, render::MeshMaterial3d<render::StandardMaterial>{material}, at);
    };
    spawn(render::Mesh::plane(40.0f), app::Transform());
    app::Transform wall = app::Transform::from_xyz(0.0f, 0.0f, -4.0f);
    // A quarter turn about x takes the plane's +y normal to +z, so the wall faces the camera.
    wall.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(1.5707963f, Eigen::Vector3f::UnitX()));
    spawn(render::Mesh::plane(40.0f), wall);
    for (int i = 0; i < 24; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / 24.0f;
        // The height 0.3 equals the spheres' radius and half the cubes' side, so they rest on the
        // floor at y = 0. The ring has radius 2 around z = -1: i = 0 lands at (2, 0.3, -1), and i
        // = 18 at z = -3, one unit before the wall. Neighbours are about 0.52 apart but 0.6 wide,
        // so they cut into each other and form creases.
        const app::Transform at = app::Transform::from_xyz(2.0f * std::cos(angle), 0.3f, 2.0f * std::sin(angle) - 1.0f);
        spawn(i % 2 == 0 ? render::Mesh::uv_sphere(0.3f, 32, 16) : render::Mesh::cuboid(0.6f, 0.6f, 0.6f), at);
    }
    app::Transform sun;
    // Turns local +z towards the sun; the light shines along local -z, so down onto the floor.
    sun.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), Eigen::Vector3f(0.3f, 1.0f, 0.5f).normalized());
    w.spawn(render::DirectionalLight{Eigen::Vector3f::Ones(), 8000.0f}, sun);

    // Half floats can hold the values above 1 that an HDR camera without tonemapping may write.
    const app::Handle<render::Image> target = images.add(render::Image::target(width, height, render::TextureFormat::rgba16_float));
    render::Camera camera;
    camera.target = render::ImageTarget{target};
    app::Transform eye = app::Transform::from_xyz(0.0f, 3.0f, 5.0f);
    // Aims local -z, the viewing direction, at a point above the ring's centre. The offset is (0,
    // -2.5, -6), of length 6.5, so the camera looks down by about 22.6 degrees. Both vectors lie
    // in the yz plane, so the shortest rotation between them adds no roll.
    eye.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), (Eigen::Vector3f(0.0f, 0.5f, -1.0f) - eye.translation).normalized());
    // The prepasses belong to the camera whatever the level, so their cost is in both frames and
    // cancels in the difference.
    const app::Entity view = w.spawn(camera, render::Camera3d{}, eye, render::DepthPrepass{}, render::NormalPrepass{}, render::DeferredPrepass{},
                                     render::Hdr{}, render::Tonemapping::none);
    if (level) {
        render_toolkit::ssao::ScreenSpaceAmbientOcclusion ssao;
        ssao.quality_level = *level;
        w.insert(view, ssao);
    }
    w.spawn(render::Readback::texture(target));
    return application;
}

// The application lives for one measurement only, so each of the three variants starts from a
// fresh one.
double frame_ms(std::uint32_t width, std::uint32_t height, std::optional<Level> level, int frames) {
    std::unique_ptr<app::App> application = make_app(width, height, level);
    return bench_support::mean_frame_ms(*application, frames);
}

}  // namespace

// The thread count has to be in the environment before the first application is built, because
// lavapipe reads it when the driver starts.
int main(int argc, char** argv) {
    const std::optional<int> frames = bench_support::frames_argument(argc, argv, 10, "ssao_passes_bench");
    if (!frames) return 2;
    // lavapipe's rasteriser and compute threads; an explicit setting wins.
    setenv("LP_NUM_THREADS", "16", 0);
    struct Size {
        std::uint32_t width, height;
    };
    for (const Size size : {Size{1280, 720}, Size{256, 256}}) {
        const double plain = frame_ms(size.width, size.height, std::nullopt, *frames);
        const double high = frame_ms(size.width, size.height, Level{Level::High{}}, *frames);
        const double ultra = frame_ms(size.width, size.height, Level{Level::Ultra{}}, *frames);
        // One entry asks for the one-minute average only, which also counts the load of the runs
        // just finished. It stays 0.0 if the system cannot give one.
        double load[1] = {0.0};
        getloadavg(load, 1);
        // The occlusion times are differences from the plain frame: 40 ms plain and 52.5 ms with
        // High print as +12.50. The sign is printed because noise can make a small difference
        // negative.
        fmt::print("{} x {}: frame without SSAO {:.2f} ms; the three passes: High {:+.2f} ms, Ultra {:+.2f} ms (load {:.1f})\n", size.width,
                   size.height, plain, high - plain, ultra - plain, load[0]);
    }
    return 0;
}

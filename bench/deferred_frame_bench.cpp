// One 1280 x 720 frame of the render step on lavapipe, drawn and read back,
// in the ways a 3D camera can be drawn: forward only; with the depth and
// normal prepass in front of the forward pass; lit deferred (prepass with
// G-buffer, lighting ids, lighting); lit deferred into an HDR main texture
// tone-mapped in the output phase. The scene: 100 meshes, the link visuals
// of the 30-link bench robot (its capsule and box per link, in a chain), 39
// props and a floor, a directional and a point light, the flat
// environment on the camera. The differences between the modes split the
// frame into its phases.
//
//   deferred_frame_bench [--frames F]

#include <render_toolkit/deferred/deferred_lighting.hpp>
#include <render_toolkit/simple_env/simple_env_plugin.hpp>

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

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace render_platform;

enum class Mode { forward, prepass, deferred, deferred_hdr };

constexpr const char* kModeNames[] = {"forward", "prepass + forward", "deferred", "deferred, HDR + ACES output"};

std::unique_ptr<app::App> make_app(Mode mode) {
    auto application = std::make_unique<app::App>();
    application->add_plugins(app::TransformPlugin(), app::VisibilityPlugin(), render::RenderPlugin());
    application->add_plugins(render_toolkit::simple_env::SimpleEnvPlugin());
    if (mode == Mode::deferred || mode == Mode::deferred_hdr) application->add_plugins(render_toolkit::deferred::DeferredPbrLightingPlugin());
    app::World& w = application->world();
    w.insert_resource(render_toolkit::simple_env::SimpleEnvConfig{{0.05f, 0.05f, 0.06f, 1.0f}, 2000.0f, true});
    auto& meshes = w.resource_mut<app::Assets<render::Mesh>>().bypass_change_detection();
    auto& materials = w.resource_mut<app::Assets<render::StandardMaterial>>().bypass_change_detection();
    auto& images = w.resource_mut<app::Assets<render::Image>>().bypass_change_detection();
    const auto material = [&](const Eigen::Vector4f& color, float metallic, float roughness) {
        render::StandardMaterial m;
        m.base_color = color;
        m.metallic = metallic;
        m.perceptual_roughness = roughness;
        return materials.add(std::move(m));
    };

    // The robot's visuals: each link 0.2 m up the chain, its capsule and its box beside it.
    const app::Handle<render::Mesh> capsule = meshes.add(render::Mesh::capsule(0.03f, 0.075f, 16, 8));
    const app::Handle<render::Mesh> box = meshes.add(render::Mesh::cuboid(0.02f, 0.04f, 0.06f));
    const auto blue = material({0.1f, 0.2f, 0.8f, 1.0f}, 0.0f, 0.5f);
    const auto grey = material({0.6f, 0.6f, 0.6f, 1.0f}, 0.8f, 0.3f);
    for (int i = 0; i < 30; ++i) {
        const float z = 0.2f * static_cast<float>(i) + 0.1f;
        w.spawn(render::Mesh3d{capsule}, render::MeshMaterial3d<render::StandardMaterial>{blue}, app::Transform::from_xyz(0.0f, 0.0f, z));
        w.spawn(render::Mesh3d{box}, render::MeshMaterial3d<render::StandardMaterial>{grey}, app::Transform::from_xyz(0.04f, 0.0f, z));
    }
    // The props: spheres and cubes on a ring, and the floor.
    const app::Handle<render::Mesh> sphere = meshes.add(render::Mesh::uv_sphere(0.25f, 32, 16));
    const app::Handle<render::Mesh> cube = meshes.add(render::Mesh::cuboid(0.4f, 0.4f, 0.4f));
    for (int i = 0; i < 39; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / 39.0f;
        const Eigen::Vector4f color{0.3f + 0.6f * static_cast<float>(i % 3) / 2.0f, 0.3f + 0.6f * static_cast<float>(i % 5) / 4.0f, 0.5f, 1.0f};
        w.spawn(render::Mesh3d{i % 2 == 0 ? sphere : cube}, render::MeshMaterial3d<render::StandardMaterial>{material(color, 0.2f * (i % 4), 0.6f)},
                app::Transform::from_xyz(2.5f * std::cos(angle), 2.5f * std::sin(angle), 0.25f));
    }
    app::Transform floor = app::Transform::from_xyz(0.0f, 0.0f, 0.0f);
    floor.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(1.5707963f, Eigen::Vector3f::UnitX()));
    w.spawn(render::Mesh3d{meshes.add(render::Mesh::plane(20.0f))},
            render::MeshMaterial3d<render::StandardMaterial>{material({0.5f, 0.5f, 0.45f, 1.0f}, 0.0f, 0.9f)}, floor);

    app::Transform sun;
    sun.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), Eigen::Vector3f(0.4f, 0.3f, 1.0f).normalized());
    w.spawn(render::DirectionalLight{Eigen::Vector3f::Ones(), 8000.0f}, sun);
    render::PointLight lamp;
    lamp.intensity = 2.0e6f;
    w.spawn(lamp, app::Transform::from_xyz(1.0f, -1.5f, 3.0f));

    const app::Handle<render::Image> target = images.add(render::Image::target(1280, 720));
    render::Camera camera;
    camera.target = render::ImageTarget{target};
    app::Transform eye = app::Transform::from_xyz(6.0f, -6.0f, 4.0f);
    eye.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), (Eigen::Vector3f(0, 0, 2.5f) - eye.translation).normalized());
    const app::Entity view = w.spawn(camera, render::Camera3d{}, eye);
    if (mode != Mode::forward) w.insert(view, render::DepthPrepass{}, render::NormalPrepass{});
    if (mode == Mode::deferred || mode == Mode::deferred_hdr) w.insert(view, render::DeferredPrepass{});
    if (mode == Mode::deferred_hdr) w.insert(view, render::Hdr{}, render::Tonemapping::aces_fitted);
    w.spawn(render::Readback::texture(target));
    return application;
}

double frame_ms(Mode mode, int frames) {
    std::unique_ptr<app::App> application = make_app(mode);
    return bench_support::mean_frame_ms(*application, frames);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<int> frames = bench_support::frames_argument(argc, argv, 20, "deferred_frame_bench");
    if (!frames) return 2;
    double ms[4];
    for (int m = 0; m < 4; ++m) {
        ms[m] = frame_ms(static_cast<Mode>(m), *frames);
        fmt::print("1280 x 720, 100 meshes, 2 lights, {}: {:.2f} ms per frame\n", kModeNames[m], ms[m]);
    }
    fmt::print("depth and normal prepass: +{:.2f} ms over forward\n", ms[1] - ms[0]);
    fmt::print("G-buffer, lighting ids and lighting in place of the forward shading: {:+.2f} ms\n", ms[2] - ms[1]);
    fmt::print("HDR main texture and tone-mapping output: {:+.2f} ms\n", ms[3] - ms[2]);
    return 0;
}

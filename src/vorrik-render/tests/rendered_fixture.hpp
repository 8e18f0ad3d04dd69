#pragma once

// Launches whose worlds the service draws: three mocap links with a sphere
// each and one world camera, which the probes turn into a depth camera
// looking down on the worlds, and read back.

#include <vorrik_render/load_model.hpp>

#include <zirivirid/visual/scene_visualization.hpp>

#include <basic_render/overrides/mode.hpp>
#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/plugins/camera.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/projection.hpp>
#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/render_device.hpp>
#include <test_support/world_scene.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace vorrik_render::testing {

inline constexpr std::uint32_t kDepthSize = 64;
inline constexpr float kDepthFov = std::numbers::pi_v<float> / 3;
inline constexpr float kDepthHeight = 4;
/// Straight above the worlds, looking down -z.
inline const render_platform::app::Transform kDepthCamera = render_platform::app::Transform::from_xyz(0, 0, kDepthHeight);
/// One and a half pixels at the spheres' distance: the band around a
/// silhouette that a mesh sphere may cover or not.
inline const float kSilhouetteBand = 1.5F * 2 * kDepthHeight * std::tan(kDepthFov / 2) / kDepthSize;
/// How far a mesh sphere's surface may lie from the true sphere, seen along
/// the view axis away from the silhouette.
inline constexpr float kMeshDepthTolerance = 0.02F;

/// The unit ray, in the camera's frame, through the centre of pixel (x, y).
inline Eigen::Vector3f pixel_ray(std::uint32_t x, std::uint32_t y) {
    const float tan_half = std::tan(kDepthFov / 2);
    const float ndc_x = (static_cast<float>(x) + 0.5F) / kDepthSize * 2 - 1;
    const float ndc_y = 1 - (static_cast<float>(y) + 0.5F) / kDepthSize * 2;
    return Eigen::Vector3f(ndc_x * tan_half, ndc_y * tan_half, -1).normalized();
}

/// Three mocap links with spheres of `radii`, and a world camera with an
/// image target, launched `repeat` times.
inline load_model::RenderLaunchSettings three_sphere_launch(std::array<float, 3> radii, std::size_t repeat,
                                                           bool depth_only = false) {
    namespace ht = rararerud_hl::testing;
    std::vector<tarquen_scene_descriptor::multibody::Body> bodies;
    for (int l = 0; l < 3; ++l) {
        const std::string name = "link" + std::to_string(l);
        bodies.push_back(ht::body(ht::with_sphere(ht::link(name), name + "_ball", radii[l]), true));
    }
    tarquen_scene_descriptor::World scene = ht::world_of(std::move(bodies));
    tarquen_scene_descriptor::visual::Camera camera;
    camera.name = "above";
    camera.depth_only = depth_only;
    camera.resolution_x = kDepthSize;
    camera.resolution_y = kDepthSize;
    scene.hierarchy.cameras.push_back(camera);
    auto model = rararerud::compiler::compile_tsd(std::move(scene), rararerud::asset::Loader{{}});
    rararerud::plugins::camera::cameras_mut(model)->cameras.at(0).render_target =
        rararerud::plugins::camera::ImageTarget{kDepthSize, kDepthSize};
    load_model::RenderLaunchSettings settings{.model = std::move(model)};
    settings.repeat = repeat;
    return settings;
}

/// Makes each scene's camera a depth camera at `kDepthCamera`; gives the
/// number of scenes.
inline std::size_t watch_worlds_in_depth(render_platform::app::World& world) {
    namespace rr = render_platform::render;
    using basic_render::overrides::CameraRenderMode;
    std::vector<render_platform::app::Entity> cameras;
    for (const auto& visualization : world.query<const zirivirid::scene::SceneVisualization>()) {
        cameras.push_back(visualization.cameras.at(0));
    }
    for (const render_platform::app::Entity camera : cameras) {
        basic_render::overrides::types::OverridePass pass;
        pass.size = {kDepthSize, kDepthSize};
        pass.depth_target = world.resource_mut<render_platform::app::Assets<rr::Image>>()->add(
            rr::Image::target(kDepthSize, kDepthSize, rr::TextureFormat::r32_float));
        rr::PerspectiveProjection projection;
        projection.fov = kDepthFov;
        world.insert(camera, kDepthCamera, rr::Projection{projection}, CameraRenderMode::Depth, std::move(pass));
    }
    return cameras.size();
}

/// The bytes the GPU holds for `image`, as the last frame left them; empty
/// when the renderer has no copy.
inline std::vector<std::byte> read_gpu_image(render_platform::app::World& world,
                                                const render_platform::app::Handle<render_platform::render::Image>& image) {
    namespace rr = render_platform::render;
    const auto& images = world.resource<render_platform::app::Assets<rr::Image>>();
    const auto* copy = world.resource_mut<rr::RenderAssets>().bypass_change_detection().image(images, image.id());
    if (copy == nullptr) return {};
    auto data = world.resource<rr::RenderDevice>().context->read_image(*copy);
    if (!data.ok()) return {};
    return std::move(data.value().bytes);
}

/// The depth image of each scene's camera as the last frame drew it.
inline std::vector<std::vector<float>> read_depth_images(render_platform::app::World& world) {
    std::vector<render_platform::app::Entity> cameras;
    for (const auto& visualization : world.query<const zirivirid::scene::SceneVisualization>()) {
        cameras.push_back(visualization.cameras.at(0));
    }
    std::vector<std::vector<float>> out;
    for (const render_platform::app::Entity camera : cameras) {
        const auto* pass = world.get<basic_render::overrides::types::OverridePass>(camera);
        if (pass == nullptr || !pass->depth_target) return {};
        const std::vector<std::byte> bytes = read_gpu_image(world, *pass->depth_target);
        std::vector<float> values(bytes.size() / sizeof(float));
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
        out.push_back(std::move(values));
    }
    return out;
}

}  // namespace vorrik_render::testing

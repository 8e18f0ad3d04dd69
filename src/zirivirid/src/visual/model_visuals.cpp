/*
 * Spawns what all worlds of a model have in common: the system camera with its head light, the
 * directional lights shared by several worlds, and the reflection probes. Shared lights and probes
 * have no parent, so each carries SpawnedOnce, and spawn_model_visuals queues the removal of the
 * earlier ones before it adds its own. For that reason spawn_probes belongs after
 * spawn_model_visuals; probes queued ahead of it would be removed again.
 */
#include <zirivirid/visual/visual.hpp>

#include "model_lookup.hpp"
#include "shared_setting.hpp"
#include "spawned_once.hpp"

#include <rararerud_hl/model/visual.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/render/light.hpp>
#include <render_toolkit/render_layers_utils.hpp>
#include <render_toolkit/render_utils/bake.hpp>
#include <render_toolkit/spawn/light.hpp>
#include <vorrik_log/log.hpp>


namespace zirivirid::visual {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace tsd = tarquen_scene_descriptor::visual;

namespace {

// Equal to the stride in instance_visuals.cpp, so that the system camera and the lights shared
// between worlds land on the same layers.
constexpr std::size_t kLayerStride = 8;
constexpr std::string_view kLogTarget = "zirivirid::visual";

// The shared lights' cascades start further out than a world's own lights'.
constexpr float kSharedCascadeMinimumDistance = 0.1f;

// Copies the channels unchanged; the input is taken to be linear already.
Eigen::Vector3f linear_rgb(const std::array<float, 3>& color) { return {color[0], color[1], color[2]}; }

// The light is a child of the camera, so it follows the camera and needs no SpawnedOnce mark.
void spawn_head_light(app::Commands& commands, app::Entity camera, const tsd::HeadLight& head,
                      const app::RenderLayers& layers) {
    rr::DirectionalLight light;
    light.color = linear_rgb(head.color);
    light.illuminance = head.luminous_power;
    light.shadows_enabled = false;
    light.shadow_depth_bias = render_toolkit::spawn::light::kShadowDepthBias;
    light.shadow_normal_bias = render_toolkit::spawn::light::kShadowNormalBias;
    // No transform of its own: it keeps the camera's frame and view direction.
    commands.spawn(light, CameraHeadLight{}, layers).set_parent(camera);
}

// Counterpart of queue_lights, which skips directional lights when there is more than one world.
// With 4 worlds a directional light is spawned once here instead of four times.
void spawn_shared_directional_lights(app::Commands& commands, const rararerud_hl::model::visual::Lights& lights,
                                     const app::RenderLayers& layers, bool enable_shadow) {
    for (const auto& entry : lights.lights) {
        const tsd::Light& light = entry.light;
        const auto* directional = std::get_if<tsd::DirectionalLightDesc>(&light.type_.value);
        // Other kinds of light belong to the single worlds and are spawned by queue_lights.
        if (directional == nullptr) continue;
        const std::string name = light.name.value_or("unnamed");
        const std::optional<app::Transform> transform = render_toolkit::spawn::light::get_light_transform(light);
        // A zero direction gives no orientation. The light is reported and skipped, and the
        // remaining ones still spawn.
        if (!transform) {
            vorrik_log::error(kLogTarget, "DirectionalLight '{}' skipped: its direction ({}, {}, {}) has no length", name,
                              light.direction.x(), light.direction.y(), light.direction.z());
            continue;
        }
        rr::DirectionalLight out;
        out.color = linear_rgb(light.color);
        out.illuminance = directional->illuminance;
        out.shadow_depth_bias = render_toolkit::spawn::light::kShadowDepthBias;
        out.shadow_normal_bias = render_toolkit::spawn::light::kShadowNormalBias;
        // Shadows need both the scene switch and the light's own flag; only then is a cascade
        // configuration attached.
        if (enable_shadow && light.cast_shadows) {
            vorrik_log::debug(kLogTarget, "DirectionalLight '{}' spawned with shadow configuration", name);
            out.shadows_enabled = true;
            commands.spawn(out, render_toolkit::spawn::light::cascade_config(kSharedCascadeMinimumDistance), *transform, layers, detail::SpawnedOnce{});
        } else {
            out.shadows_enabled = false;
            commands.spawn(out, *transform, layers, detail::SpawnedOnce{});
        }
    }
}

}  // namespace

// Probes share one diffuse map, so without it none are spawned. A probe that names no texture, or
// one that was not loaded, is passed over silently.
void spawn_probes(VisualSystemParams& params, const rararerud_core::model::Model& model,
                  const io::render::SceneRenderAssets& assets) {
    const auto& visual = detail::require_component<rararerud_hl::model::visual::Visuals>(model).visual;
    const auto diffuse = assets.textures.find("diff_env_map");
    if (diffuse == assets.textures.end()) return;
    for (const auto& probe : visual.probes) {
        if (!probe.texture) continue;
        const auto specular = assets.textures.find(*probe.texture);
        if (specular == assets.textures.end()) continue;
        const app::Entity entity = render_toolkit::render_utils::bake::spawn_probe(
            params.commands, diffuse->second, specular->second, Eigen::Vector3f(probe.position.data()),
            Eigen::Vector3f(probe.scale.data()), visual.env_map_intensity);
        // Marks the probe so that the next spawn_model_visuals removes it.
        params.commands.entity(entity).insert(detail::SpawnedOnce{});
    }
}

app::Entity spawn_model_visuals(VisualSystemParams& params, const rararerud_core::model::Model& model,
                         const io::render::SceneRenderAssets& assets, app::Assets<rr::Image>& images,
                         std::uint64_t world_count, const VisualSwitches& switches) {
    // The required components are fetched before the first command is queued, so a missing one
    // throws while the earlier lights and probes are still in place.
    const auto& visual = detail::require_component<rararerud_hl::model::visual::Visuals>(model).visual;
    const auto& lights = detail::require_component<rararerud_hl::model::visual::Lights>(model);
    const auto& camera_model = detail::require_cameras(model);
    camera::ShareCameraSetting setting = detail::shared_camera_setting(model, assets, switches);

    // Lights and probes of an earlier spawn have no scene to go with.
    params.commands.queue(detail::DespawnSpawnedOnce{});
    const app::RenderLayers layers =
        render_toolkit::render_layers_utils::default_system_render_layers(world_count, kLayerStride);
    const app::Entity camera =
        camera::spawn_system_camera(params.commands, images, camera_model, std::move(setting), layers);
    spawn_head_light(params.commands, camera, visual.head_light, layers);
    // With a single world the directional lights come from queue_lights; spawning them here as
    // well would light the scene twice.
    if (world_count > 1) spawn_shared_directional_lights(params.commands, lights, layers, switches.enable_shadow);
    return camera;
}

}  // namespace zirivirid::visual

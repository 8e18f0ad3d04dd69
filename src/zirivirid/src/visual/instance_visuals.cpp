/*
 * Builds one world's copy of a model as entities: a root at the instance's offset, one entity for
 * each link below it, then the cameras, lights, geometries, splats and gizmo tags that hang from
 * those links or from the root. The handles gather in one SceneVisualization, which the later
 * steps read to find their owners and which is moved onto the scene entity at the very end. The
 * required components are looked up before the first spawn, since a missing one throws. Lights
 * travel as one queued command instead of being spawned directly.
 */
#include <zirivirid/visual/visual.hpp>

#include "gizmo_tag_entities.hpp"
#include "model_lookup.hpp"
#include "shared_setting.hpp"

#include <rararerud_hl/asset.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/model/link.hpp>
#include <rararerud_hl/model/visual.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_toolkit/render_layers_utils.hpp>
#include <render_toolkit/spawn/light.hpp>

#include <array>
#include <map>
#include <string>
#include <unordered_map>

namespace zirivirid::visual {

namespace app = render_platform::app;
namespace layers_utils = render_toolkit::render_layers_utils;
using rararerud_hl::model::apparent::ApparentModel;

namespace {

// Equal to the constants of the same name in model_visuals.cpp and visual_geometry.cpp; all three
// feed render layer numbers, so change them together.
constexpr std::size_t kLayerStride = 8;
constexpr std::array<std::size_t, 3> kLightGroups{0, 1, 2};

/// Every link's pose relative to the instance root; parents come first.
std::vector<rararerud_hl::model::link::Pose> link_poses(const ApparentModel& apparent) {
    std::vector<rararerud_hl::model::link::Pose> poses;
    poses.reserve(apparent.links.size());
    // A parent's pose is already finished when its child is reached, so one pass is enough. A
    // parent listed after its child would make at() throw std::out_of_range.
    for (const auto& link : apparent.links) {
        const rararerud_hl::model::link::Pose local{link.local_rotation, link.local_translation};
        poses.push_back(link.parent ? poses.at(*link.parent).compose(local) : local);
    }
    return poses;
}

// Groups the lights by the entity that carries them and queues them as one command. The names map
// is taken by value so that it can be moved into that command.
void queue_lights(VisualSystemParams& params, const rararerud_core::model::Model& model,
                  const io::render::SceneRenderAssets& assets, const VisualSwitches& switches,
                  const InstanceVisualParams& instance, std::span<const app::Entity> links, app::Entity root,
                  std::unordered_map<std::string, app::Entity> names) {
    const auto& visual = detail::require_component<rararerud_hl::model::visual::Visuals>(model).visual;
    const auto& lights = detail::require_component<rararerud_hl::model::visual::Lights>(model);
    // Ambient light is updated only when both environment maps are loaded; one alone is not
    // enough.
    if (assets.textures.contains("diff_env_map") && assets.textures.contains("spec_env_map")) {
        render_toolkit::spawn::light::update_ambient_light(visual.ambient_light, params.commands);
    }
    // With sharing on, each world's lights get the same layers that spawn_model_visuals gives the
    // system camera. Otherwise the layers depend on the world index and cover the three light
    // groups.
    const app::RenderLayers layers =
        switches.share_lights_between_envs
            ? layers_utils::default_system_render_layers(instance.world_count, kLayerStride)
            : layers_utils::calculate_scence_camera_render_layers(kLightGroups, instance.world_index,
                                                                  instance.world_count, kLayerStride);
    render_toolkit::spawn::light::SpawnLightsCommand command;
    for (const auto& entry : lights.lights) {
        const bool directional =
            std::holds_alternative<tarquen_scene_descriptor::visual::DirectionalLightDesc>(entry.light.type_.value);
        // Several worlds share one set of directional lights.
        if (directional && instance.world_count > 1) continue;
        // The link index is not bounds-checked, so links must hold one entity per model link, in
        // model order.
        const app::Entity owner = entry.link ? links[*entry.link] : root;
        command.lights[owner].push_back({entry.light, layers});
    }
    command.bodies = std::move(names);
    command.root = root;
    command.shadows = switches.enable_shadow;
    params.commands.queue(std::move(command));
}

// True only for a known material that turns shadows off. A geometry without a material, or with a
// name the set lacks, keeps casting shadows.
bool casts_no_shadow(const rararerud_hl::asset::MeshModelSet& meshes, const std::optional<std::string>& material) {
    if (!material) return false;
    const auto found = meshes.materials.find(*material);
    return found != meshes.materials.end() && !found->second.cast_shadow;
}

}  // namespace

void spawn_instance_visuals(const rararerud_core::model::Model& model, const io::render::SceneRenderAssets& assets,
                            const gsrender::SplatRenderHandles& splats, app::Assets<render_platform::render::Image>& images,
                            VisualSystemParams& params,
                            const VisualSwitches& switches, const InstanceVisualParams& instance) {
    const auto& apparent = detail::require_component<ApparentModel>(model);
    const auto& scene = detail::require_component<rararerud_core::model::scene::LowPhyScene>(model);
    const auto& sites = detail::require_component<rararerud_sites::model::SiteModel>(model);
    const auto& meshes = detail::require_component<rararerud_hl::asset::MeshModelSet>(model);
    const auto& visual = detail::require_component<rararerud_hl::model::visual::Visuals>(model).visual;
    // The result is dropped on purpose: queue_lights needs this component later, and asking now
    // makes a missing one throw before anything is spawned.
    detail::require_component<rararerud_hl::model::visual::Lights>(model);
    const rararerud::plugins::camera::CameraModel* camera_model =
        instance.spawn_cameras ? &detail::require_cameras(model) : nullptr;

    app::Commands& commands = params.commands;
    const app::Entity root =
        commands.spawn(app::Transform::from_translation(instance.offset), app::Visibility::Inherited).id();
    commands.entity(root).set_parent(instance.scene_entity);

    scene::SceneVisualization visualization;
    visualization.root = root;
    visualization.world_index = instance.world_index;
    visualization.links.reserve(apparent.links.size());
    std::unordered_map<std::string, app::Entity> names;
    const auto poses = link_poses(apparent);
    for (std::size_t i = 0; i < apparent.links.size(); ++i) {
        app::Transform transform = app::Transform::from_translation(poses[i].translation);
        transform.rotation = poses[i].rotation;
        const app::Entity link = commands.spawn(transform, app::Visibility::Inherited).id();
        // Links hang flat from the root, not from each other, which is why their poses are
        // relative to the root. Parenting them to one another would apply the ancestors' poses
        // twice.
        commands.entity(link).set_parent(root);
        visualization.links.push_back(link);
        // emplace keeps the first link when two share a name; unnamed links are left out.
        if (apparent.links[i].name) names.emplace(*apparent.links[i].name, link);
    }

    if (camera_model != nullptr) {
        visualization.cameras = camera::spawn_cameras(commands, *camera_model, images,
                                                      detail::shared_camera_setting(model, assets, switches), root,
                                                      {instance.world_index, instance.world_count});
    }
    // Runs after the link loop because the lights look up their owners in visualization.links.
    if (instance.spawn_lights) queue_lights(params, model, assets, switches, instance, visualization.links, root, names);

    // Restarts at zero for each instance, so ids count within one world and not across worlds.
    std::uint64_t segmentation = 0;
    // Geometries and mesh bundles match by index, and the surplus of the longer list is ignored: 5
    // geometries with 3 bundles spawn geometries 0 to 2.
    const std::size_t paired = std::min(apparent.geometries.size(), assets.bundles.size());
    visualization.geometries.reserve(paired);
    for (std::size_t g = 0; g < paired; ++g) {
        const auto& geometry = apparent.geometries[g];
        const app::Entity owner = geometry.link ? visualization.links[*geometry.link] : root;
        visualization.geometries.push_back(spawn_visual_geometry(geometry, g, assets.bundles[g], params, owner,
                                                                 visual.no_frustum_cull,
                                                                 casts_no_shadow(meshes, geometry.visual.material),
                                                                 instance, segmentation));
    }
    // Splats are optional: a model without this component just skips the step instead of throwing.
    if (const auto* splat_model = model.components().find<rararerud::plugins::gaussian_splat::model::GaussianSplatModel>()) {
        visualization.splats =
            gsrender::imp::spawn_gaussian_splats(commands, splat_model->splats, splats, visualization.links, root, instance.world_index);
    }
    detail::spawn_gizmo_tags(commands, apparent, scene, sites, visualization.links, root);
    // Must stay last, because the move empties the links that the steps above still read.
    commands.entity(instance.scene_entity).insert(std::move(visualization));
}

}  // namespace zirivirid::visual

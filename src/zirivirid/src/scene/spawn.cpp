/*
 * Replaces the current scene with instances of a compiled model. The first half checks the model's
 * parts, resolves the texture directory and creates the render assets; the second half clears the
 * old scene, hands the model to the simulation and spawns one root entity per instance. Entity and
 * resource changes mostly go through one command queue, whose order matters, while the simulation,
 * the gizmo settings and the visual config are changed directly. New checks that can throw belong
 * in the first half, or a failure would leave the scene half replaced.
 */
#include <zirivirid/scene/spawn.hpp>

#include <zirivirid/command/camera_commands.hpp>
#include <zirivirid/event.hpp>
#include <zirivirid/io/render/render_assets.hpp>
#include <zirivirid/render/environment.hpp>
#include <zirivirid/scene/scene_loads.hpp>
#include <zirivirid/scene/scene_plugin.hpp>
#include <zirivirid/ui/selection_info.hpp>

#include <render_toolkit/env_prefilter/env_prefilter.hpp>

#include <rararerud/plugins/camera.hpp>
#include <rararerud_broadphase/impls/model.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_hl/compile/worldbound.hpp>
#include <rararerud_hl/model/file_info.hpp>
#include <rararerud_hl/model/keyframe.hpp>
#include <rararerud_hl/model/visual.hpp>
#include <render_platform/app/handle_name.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/render/light.hpp>
#include <render_toolkit/scene/despawn_all_scenes.hpp>
#include <render_toolkit/scene/scene_meta.hpp>
#include <render_toolkit/simple_env/simple_env.hpp>
#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>
#include <render_toolkit/visual/visual_config.hpp>
#include <tarquen_profiler/custom_metrics.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/type_key.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zirivirid::scene {

namespace {

namespace rp = render_platform::app;
using rararerud_hl::model::visual::Visuals;

// Compared with the cameras of all instances together. Going over it does not reject the scene; it
// is logged and passed on to the instance visuals as camera_limit_exceeded.
constexpr std::size_t kCameraLimit = 31;

/// The parts the spawn reads, found before anything changes.
struct ModelParts {
    // These are references into the model's components, so they may be used only until the model
    // is moved into the simulation.
    const Visuals& visuals;
    const rararerud::plugins::camera::CameraModel& cameras;
    const rararerud_hl::model::WorldBound& bound;
};

// Turns a missing component into a SpawnError that names the type, with words as the start of the
// message.
template <class T>
const T& require(const rararerud_core::model::Model& model, std::string_view words) {
    const T* part = model.components().find<T>();
    if (part == nullptr) throw SpawnError(fmt::format("{}: {}", words, vorrik_utils::type_name<T>()));
    return *part;
}

ModelParts parts_of(const rararerud_core::model::Model& model) {
    // Lights is not kept in ModelParts but is still required here, so that its absence is found
    // before the old scene is touched.
    require<rararerud_hl::model::visual::Lights>(model, "Type not found");
    return {require<Visuals>(model, "Type not found"),
            require<rararerud::plugins::camera::CameraModel>(model, "Data not found"),
            require<rararerud_hl::model::WorldBound>(model, "Type not found")};
}

/// The scene file's directory in `source`, or an empty directory.
rp::AssetPath texture_base(const rararerud_core::model::Model& model, const rp::AssetSourceId& source) {
    const auto* file = model.components().find<rararerud_hl::model::FileInfo>();
    if (file == nullptr) return rp::AssetPath(std::filesystem::path()).with_source(source);
    const std::filesystem::path& path = file->source_path;
    // A model without FileInfo falls back to the empty directory above, but one whose stored path
    // has no parent is an error.
    if (path.empty() || !path.has_relative_path()) {
        throw SpawnError(fmt::format("Path has no parent: {}", path.string()));
    }
    return rp::AssetPath(path.parent_path()).with_source(source);
}

// Formats an optional for the log: a value of 4 gives "Some(4)", an empty one "None".
template <class T>
std::string debug_of(const std::optional<T>& value) {
    return value ? fmt::format("Some({})", *value) : std::string("None");
}

// Returns no override when the window size is unknown. With a size it returns the effective scale
// even if that equals the model's own; only a difference is logged as a downgrade.
std::optional<std::uint32_t> ssgi_override(const Visuals& visuals, const std::optional<WindowSize>& window) {
    std::optional<std::uint32_t> out;
    if (window) {
        // A side of 0 counts as 1. Both sides are widened before the product, since 70,000 x
        // 70,000 = 4,900,000,000 would not fit in 32 bits.
        const std::uint64_t pixels =
            std::uint64_t{std::max(window->first, 1u)} * std::uint64_t{std::max(window->second, 1u)};
        const std::uint32_t model_scale = visuals.visual.ssgi.resolution_scale;
        const std::uint32_t scale = render_toolkit::ssgi::effective_resolution_scale(pixels, model_scale);
        if (scale != model_scale) {
            vorrik_log::info(kLogTarget, "ssgi: auto-downgrading resolution_scale {} -> {} at scene load for {} render pixels",
                             model_scale, scale, pixels);
        }
        out = scale;
    }
    const std::optional<std::string> window_text =
        window ? std::optional(fmt::format("({}, {})", window->first, window->second)) : std::nullopt;
    vorrik_log::info(kLogTarget, "ssgi: scene load effective resolution_scale {} for window {}", debug_of(out),
                     debug_of(window_text));
    return out;
}

void write_visual_config(render_toolkit::visual::VisualConfig& config, const ModelParts& parts,
                         std::optional<std::uint32_t> ssgi) {
    const auto& visual = parts.visuals.visual;
    // Half the diagonal of the model's bounds, which makes the margins grow with the scene. Bounds
    // from (-1,-1,-1) to (1,1,1) give r = 1.73; with z_far = 10 the end margin is about 17.15 to
    // 17.32 and the start margin about 0.017 to 0.035.
    const float r = 0.5f * (parts.bound.max - parts.bound.min).norm();
    // The config outlives a scene, so the former start margin is cleared here and set again only
    // if the near clip is enabled.
    config.start_margin.reset();
    config.end_margin = {(visual.z_far - 0.1f) * r, visual.z_far * r};
    config.group_visibility_mask = 7;
    if (!visual.disable_near_clip) config.start_margin = render_toolkit::visual::MarginRange{0.01f * r, 0.02f * r};
    config.set_render_effect(visual.ssao, visual.ssgi, visual.oit, ssgi);
}

void queue_environment(rp::Commands& commands, const io::render::SceneRenderAssets& assets, const Visuals& visuals) {
    if (assets.pending_env) {
        // The entry is captured by copy, because the command may run after the spawn's local
        // assets are gone.
        commands.queue_fn("zirivirid::scene::install_pending_env", [entry = *assets.pending_env](rp::World& world) {
            world.init_resource<render_toolkit::env_prefilter::PendingEnvPrefilter>().entry = entry;
        });
    }
    // Both maps are needed: a scene with only one of them still gets the simple environment built
    // from its ambient light.
    if (!assets.textures.contains("diff_env_map") || !assets.textures.contains("spec_env_map")) {
        const auto& ambient = visuals.visual.ambient_light;
        commands.insert_resource(render_toolkit::simple_env::SimpleEnvConfig{
            Eigen::Vector4f(ambient.color[0], ambient.color[1], ambient.color[2], 1.0f), ambient.brightness, true});
        commands.insert_resource(render_platform::render::AmbientLight{Eigen::Vector3f::Zero(), 80.0f});
    }
}

render_toolkit::scene::SceneMeta meta_of(const io::SceneInstanceSettings& entry, const rp::AssetSourceId& source,
                                         const rararerud_core::model::Model& model) {
    render_toolkit::scene::SceneMeta meta;
    meta.source = source;
    if (const auto* file = model.components().find<rararerud_hl::model::FileInfo>()) {
        meta.path = file->source_path.string();
    }
    meta.offset = entry.offset;
    meta.simulate = entry.simulate;
    meta.spawn_cameras = entry.spawn_cameras;
    meta.spawn_lights = entry.spawn_lights;
    meta.show_infinite_plane = entry.show_infinite_plane;
    return meta;
}

/// What the spawn asked the asset server to load from files, each once.
std::vector<SceneLoads::Pending> file_loads(const io::render::SceneRenderAssets& assets, const gsrender::SplatRenderHandles& splats) {
    std::vector<SceneLoads::Pending> out;
    const auto add = [&](const auto& handle) {
        const rp::UntypedAssetId id = handle.id().untyped();
        const std::optional<rp::AssetPath>* path = handle.path();
        if (path == nullptr || !*path) return;  // built at once, without a file
        // Several names can share one image, so entries are compared by id; this keeps the total
        // in the progress messages a count of distinct loads.
        if (std::none_of(out.begin(), out.end(), [&](const SceneLoads::Pending& seen) { return seen.id == id; })) {
            out.push_back({id, rp::display_name(handle)});
        }
    };
    for (const auto& [name, image] : assets.textures) add(image);
    for (const auto& [name, image] : assets.data_textures) add(image);
    if (assets.pending_env) add(assets.pending_env->source);
    for (const auto& [name, cloud] : splats) add(cloud);
    return out;
}

// A keyframe without a name is listed under its index: the names "a", none, "b" become "a", "1",
// "b".
std::vector<std::string> keyframe_names(const rararerud_core::model::Model& model) {
    std::vector<std::string> out;
    const auto& stored = model.components().get<rararerud_hl::model::keyframe::KeyFrames>().keyframes;
    for (std::size_t i = 0; i < stored.size(); ++i) out.push_back(stored[i].name.value_or(std::to_string(i)));
    return out;
}

}  // namespace

// Takes the model by value because the simulation ends up owning it. An empty instance list still
// replaces the old scene and sets the model, but spawns no roots.
void spawn_from_model(rararerud_core::model::Model model, rp::AssetSourceId source, SpawnSceneParams& params,
                      io::SceneLoadingSettings& settings, std::optional<WindowSize> window_size) {
    // Comes first because it throws on a missing part, at a point where neither the model nor the
    // settings have been altered.
    const ModelParts parts = parts_of(model);
    const rp::AssetPath base = texture_base(model, source);
    // The reports are on for every spawned model.
    model.components_mut().get_mut<rararerud_core::pipeline::constraints::ConstraintsReportModel>().flag = 1;
    model.components_mut().get_mut<rararerud_broadphase::impls::model::BroadPhaseModel>().report_flags.workspace = true;
    // Takes the list out of the settings and leaves it empty there, so using the same settings
    // again does not repeat these instances.
    const std::vector<io::SceneInstanceSettings> instances = std::exchange(settings.instances, {});
    const std::size_t n = instances.size();
    const std::optional<std::uint32_t> ssgi = ssgi_override(parts.visuals, window_size);

    // For example, 8 instances of a model with 4 cameras make 32, which is over the limit, while
    // 31 cameras would still be within it.
    const std::size_t cameras = n * parts.cameras.cameras.size();
    if (cameras > kCameraLimit) {
        vorrik_log::info(kLogTarget,
                         "Scene camera count({}) exceeds the defined limit of {}. Disable [visilibity_range] component.",
                         cameras, kCameraLimit);
    }
    const bool camera_limit = cameras > kCameraLimit;
    const io::render::SceneRenderAssets assets = io::render::create_render_assets(
        model, params.asset_server, n > kSimplifyAbove || settings.simplify_render_mesh, base,
        static_cast<std::uint32_t>(n));
    const gsrender::SplatRenderHandles splats = gsrender::imp::create_gaussian_splat_render_assets(model, params.asset_server, base);

    // Nothing has changed until here: a missing part leaves the old scene.
    rp::Commands& commands = params.visual_params.commands;
    // The file list is collected now and moved with the command. Queued ahead of the despawn, it
    // replaces any hold left from the previous scene; with no files it only lifts that hold.
    commands.queue_fn("zirivirid::scene::hold_for_scene_loads", [loads = file_loads(assets, splats)](rp::World& world) {
        hold_for_scene_loads(world, loads);
    });
    const auto& visual = parts.visuals.visual;
    params.gizmos_settings.joint_color = visual.joint_color;
    params.gizmos_settings.bounding_volume_color = visual.bv_color;
    params.gizmos_settings.contact_color = visual.contact_force_color;
    // Must be queued before the spawns below, or it would remove the new scene along with the old
    // one.
    commands.queue(render_toolkit::scene::DespawnAllScenes{});
    queue_environment(commands, assets, parts.visuals);
    commands.insert_resource(assets.dynamic_textures);
    commands.insert_resource(assets.dynamic_texture_material_index);
    write_visual_config(params.visual_params.visual_config, parts, ssgi);
    commands.insert_resource(render_platform::render::DirectionalLightShadowMap{visual.dir_shadow_size});
    commands.insert_resource(render_platform::render::PointLightShadowMap{visual.point_shadow_size});

    // The old instances have to go before the new model is set and new ones are allocated.
    params.sim.clear();
    params.render_world.main_camera.reset();
    const visual::VisualSwitches switches{settings.enable_shadow, settings.enable_ssao, settings.enable_ssgi,
                                          settings.enable_oit, settings.share_lights_between_envs};
    const rp::Entity system_camera =
        visual::spawn_model_visuals(params.visual_params, model, assets, params.image_assets, n, switches);
    commands.queue(command::ChangeUITargetCamera{system_camera});
    visual::spawn_probes(params.visual_params, model, assets);
    render::SaveProbeInfoEvent probes;
    // Copied out of the model here because visual refers into it and must not be used after the
    // move below.
    for (const auto& probe : visual.probes) {
        probes.probes.push_back({Eigen::Vector3f(probe.position.data()), Eigen::Vector3f(probe.scale.data())});
    }
    // From here on, parts and visual must not be used, since the model they refer into has been
    // moved; the rest reads it through held.
    params.sim.set_model(std::move(model));
    const rararerud_core::model::Model& held = *params.sim.model();

    // roots gets an entry for each instance, worlds only for the simulated ones. With three
    // instances of which the second is not simulated, roots has three entries and worlds has two.
    std::vector<std::size_t> worlds;
    std::vector<rp::Entity> roots;
    for (std::size_t i = 0; i < n; ++i) {
        const io::SceneInstanceSettings& entry = instances[i];
        const rp::Entity root = commands.spawn(meta_of(entry, source, held), rp::Transform{}, rp::Visibility::Visible).id();
        if (entry.simulate) {
            // This index belongs to the simulation's instance list and can differ from i when an
            // earlier entry is not simulated, so the root stores it for syncing poses.
            const std::size_t world = params.sim.alloc_instance();
            // A new world takes on the editor's pause state, so a scene loaded while paused does
            // not start to move.
            if (params.editor) params.sim.instances.items[world].paused = params.editor->paused;
            worlds.push_back(world);
            commands.entity(root).insert(SyncSceneVisualFromPhysics{world}, gizmos::MultibodyGizmos{});
        }
        roots.push_back(root);
        // world_index is the position in the instance list, not the simulation's index. When
        // lights are shared between environments, only entry 0 may spawn them, which avoids a
        // duplicate set per instance.
        visual::InstanceVisualParams scene{.world_index = i,
                                           .world_count = n,
                                           .scene_entity = root,
                                           .offset = entry.offset,
                                           .spawn_cameras = entry.spawn_cameras,
                                           .spawn_lights = entry.spawn_lights && (i == 0 || !settings.share_lights_between_envs),
                                           .show_infinite_plane = entry.show_infinite_plane,
                                           .camera_limit_exceeded = camera_limit};
        {
            // The inner block ends the cost scope right after the visuals, so the keyframe work is
            // not counted.
            const tarquen_profiler::custom_metrics::enable::ScopeCost cost("spawn_visual");
            visual::spawn_instance_visuals(held, assets, splats, params.image_assets, params.visual_params, switches, scene);
        }
        // Each simulated entry writes the same names, as all instances share one model. If none is
        // simulated, the keyframe config is left as it was.
        if (entry.simulate && params.keyframe_config) {
            params.keyframe_config->names = keyframe_names(held);
            params.keyframe_config->selected = 0;
        }
    }
    params.render_world.scenes = roots;
    // Runs once, after all worlds are allocated, to compute link poses from their initial joint
    // states before the spawn is announced.
    params.sim.forward_kinematics();
    vorrik_log::info(kLogTarget, "WorldModel and {} instances spawned", worlds.size());

    // Queued after the spawn commands, so the roots exist by the time observers receive them.
    commands.trigger(event::SceneSpawnedEvent{worlds, roots});
    commands.trigger(std::move(probes));
    ui::selection_info::AssetsHandleKeyEvent names;
    names.materials = assets.material_names;
    for (const auto& [id, name] : assets.mesh_names) names.meshes.emplace(id.untyped(), name);
    commands.trigger(std::move(names));
}

}  // namespace zirivirid::scene

/*
 * Brings scenes into the running simulation from a path or a ready model, reloads the current
 * model file and resets the simulation data. Loads from a path, reloads included, are only queued
 * here as `LoadTsdFromFileCmd`. A spawn from a model does its work in place: it gathers the
 * resources, lets the spawn fill a command queue of its own, applies that queue and then updates
 * the illumination settings. A reload rebuilds its instance settings from the `SceneMeta`
 * components found in the world.
 */
#include <zirivirid/command/scene_commands.hpp>

#include <zirivirid/event.hpp>
#include <zirivirid/gizmos/settings.hpp>
#include <zirivirid/io/tsd/loading.hpp>
#include <zirivirid/render/render_world.hpp>
#include <zirivirid/scene/spawn.hpp>
#include <zirivirid/ui/scenes.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_hl/model/file_info.hpp>
#include <render_platform/app/asset_server.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <render_toolkit/scene/scene_meta.hpp>
#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>
#include <render_toolkit/visual/visual_config.hpp>
#include <tarquen_editor/editor.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/type_key.hpp>

#include <algorithm>
#include <array>
#include <exception>

namespace zirivirid::command {

namespace {

namespace rp = render_platform::app;
using rararerud::rararerud::RarareRud;

/// The resource behind a field of the spawn's parameter set.
template <class T>
rp::Mut<T> field(rp::World& world, std::string_view name) {
    // A missing resource throws with the field's name and type in the text, so the message tells
    // which input of the spawn was absent.
    rp::Mut<T> value = world.get_resource_mut<T>();
    if (!value) {
        throw rp::MissingResource(fmt::format("zirivirid::command::SpawnSceneParams::{} ({})", name,
                                              vorrik_utils::type_name<T>()));
    }
    return value;
}

/// The primary window's physical size, each side at least 1; none headless.
std::optional<scene::WindowSize> primary_window_size(const rp::World& world) {
    const auto* primary = world.get_resource<render_platform::window::PrimaryWindow>();
    if (primary == nullptr) return std::nullopt;
    const std::array<std::uint32_t, 2> size = primary->window().framebuffer_size();
    // A side of 0 is raised to 1, so 0 by 720 becomes 1 by 720 and a ratio of the sides never
    // divides by zero.
    return scene::WindowSize{std::max(size[0], 1u), std::max(size[1], 1u)};
}

}  // namespace

void SpawnSceneFromFile::apply(rp::World& world) {
    // The settings are moved out, so apply a command object once only.
    world.commands().queue(io::tsd::LoadTsdFromFileCmd{std::filesystem::path(path), std::move(settings)});
}

void SpawnSceneFromModel::apply(rp::World& world) {
    io::SceneLoadingSettings chosen = settings.value_or(io::SceneLoadingSettings{});
    const std::optional<scene::WindowSize> window = primary_window_size(world);
    if (window) {
        vorrik_log::info(kLogTarget, "primary window size at scene load: Some(({}, {}))", window->first, window->second);
    } else {
        vorrik_log::info(kLogTarget, "primary window size at scene load: None");
    }

    // These lookups stand outside the `try` below: a missing resource throws before anything is
    // spawned and triggers no `Failed` event.
    rp::Mut<RarareRud> sim = field<RarareRud>(world, "sim");
    const rp::AssetServer& asset_server = field<rp::AssetServer>(world, "asset_server").read();
    rp::Mut<rp::Assets<render_platform::render::Image>> images =
        field<rp::Assets<render_platform::render::Image>>(world, "image_assets");
    rp::Mut<render_toolkit::visual::VisualConfig> visual_config =
        field<render_toolkit::visual::VisualConfig>(world, "visual_params");
    rp::Mut<render::RenderWorld> render_world = field<render::RenderWorld>(world, "render_world");
    rp::Mut<gizmos::GizmosSettings> gizmos = field<gizmos::GizmosSettings>(world, "gizmos_settings");
    // Optional, like the editor further down: when absent, the spawn gets a null pointer instead
    // of an exception.
    rp::Mut<ui::scenes::KeyframeConfig> keyframes = world.get_resource_mut<ui::scenes::KeyframeConfig>();

    // Commands recorded during the spawn collect in this local queue and take effect only at
    // `apply_commands`. A throwing spawn skips that call.
    rp::CommandQueue queue;
    rp::Commands commands(queue, world);
    scene::SpawnSceneParams params{*sim,
                                   asset_server,
                                   *images,
                                   world.get_resource<tarquen_editor::Editor>(),
                                   keyframes ? &*keyframes : nullptr,
                                   visual::VisualSystemParams{commands, *visual_config},
                                   *render_world,
                                   *gizmos};
    try {
        scene::spawn_from_model(std::move(model), source, params, chosen, window);
    } catch (const std::exception& failure) {
        // Observers get the failure text through the event, and the rethrow still lets the caller
        // see the original exception.
        world.trigger(event::SceneLoadEvent{event::SceneLoadEvent::Step::Failed, failure.what()});
        throw;
    }
    // Must come before the query below, or entities that exist only as queued commands would miss
    // the illumination settings.
    world.apply_commands(queue);

    const render_toolkit::visual::VisualConfig& config = world.resource<render_toolkit::visual::VisualConfig>();
    if (!config.ssgi_enabled) return;
    // Covers every such component in the world, including those of scenes spawned earlier.
    for (rp::Mut<render_toolkit::ssgi::ScreenSpaceGlobalIllumination> ssgi :
         world.query<render_toolkit::ssgi::ScreenSpaceGlobalIllumination>()) {
        *ssgi = config.ssgi;
    }
}

// Gives nothing when no model is loaded or when the model carries no `FileInfo`, since there is
// then no path to load again.
std::optional<ReloadRequest> reload_request(rp::World& world) {
    const RarareRud& sim = world.resource<RarareRud>();
    if (!sim.model()) return std::nullopt;
    const auto* file = sim.model()->components().find<rararerud_hl::model::FileInfo>();
    if (file == nullptr) return std::nullopt;

    ReloadRequest request;
    // Drops whatever entries the default settings start with, so the list ends up with exactly one
    // entry per `SceneMeta`.
    request.settings.instances.clear();
    std::optional<rp::AssetSourceId> source;
    for (const render_toolkit::scene::SceneMeta& meta : world.query<const render_toolkit::scene::SceneMeta>()) {
        // The path has room for one source, so the first one found wins.
        if (!source) source = meta.source;
        request.settings.instances.push_back(io::SceneInstanceSettings{
            meta.offset, meta.simulate, meta.spawn_cameras, meta.spawn_lights, meta.show_infinite_plane});
    }
    request.path = source && source->name() ? fmt::format("{}://{}", *source->name(), file->source_path.string())
                                            : file->source_path.string();
    return request;
}

void ReloadModelFile::apply(rp::World& world) {
    const std::optional<ReloadRequest> request = reload_request(world);
    // With nothing to reload the command ends without a log line or an error.
    if (!request) return;
    vorrik_log::info(kLogTarget, "Reloading model file: {}", request->path);
    world.commands().queue(io::tsd::LoadTsdFromFileCmd{std::filesystem::path(request->path), request->settings});
}

void ResetAllScenes::apply(rp::World& world) {
    vorrik_log::info(kLogTarget, "Resetting all scenes");
    world.resource_mut<RarareRud>()->reset_data();
}

}  // namespace zirivirid::command

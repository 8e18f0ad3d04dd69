/*
 * Loads a scene over several updates, as a state machine kept in the TsdLoadingTask resource.
 * LoadTsdFromFileCmd creates the task in AwaitingWorld, and on_tsd_world_loading then takes at
 * most one step per run: to AwaitingFiles, to Finished, and finally to spawning the scene or
 * reporting the failure. check_tsd_load_failed can take it from AwaitingWorld straight to
 * Finished. While the task exists, further load commands are turned away and both systems run;
 * end_load removes it.
 */
#include <zirivirid/io/tsd/loading.hpp>

#include <zirivirid/app/delegate.hpp>
#include <zirivirid/event.hpp>
#include <zirivirid/io/scene_loading_state.hpp>
#include <zirivirid/io/tsd/world_loader.hpp>
#include <zirivirid/scene/asset_ready_tsd.hpp>

#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace zirivirid::io::tsd {

namespace rp = render_platform::app;
using tarquen_scene_descriptor::World;
using Step = event::SceneLoadEvent::Step;

namespace {

/// Why `text` cannot name a scene file, or nothing when it can: the parser
/// takes any text, but an empty path, label or source, or a source with
/// other characters than letters, digits, "-" and "_", names no file.
std::optional<std::string_view> malformed(std::string_view text) {
    if (const std::size_t scheme = text.find("://"); scheme != std::string_view::npos) {
        const std::string_view source = text.substr(0, scheme);
        if (source.empty()) return "empty asset source";
        const bool plain = std::all_of(source.begin(), source.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
        });
        if (!plain) return "malformed asset source";
    }
    // Only a "#" at the very end is an empty label: "a#" is refused, "a#b" passes.
    if (const std::size_t hash = text.rfind('#'); hash != std::string_view::npos && hash + 1 == text.size()) return "empty label";
    if (rp::AssetPath::parse(text).path().empty()) return "empty path";
    return std::nullopt;
}

/// The scene file's path as an asset path; a text that is not UTF-8 or not
/// an asset path fails the command naming it.
rp::AssetPath parse_scene_path(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (vorrik_utils::path::display(path) != text) {
        throw vorrik_utils::Error(fmt::format("Scene path is not valid UTF-8: {:?}", text));
    }
    if (const std::optional<std::string_view> reason = malformed(text)) {
        throw vorrik_utils::Error(fmt::format("Scene path {:?} is not a valid asset path: {}", text, *reason));
    }
    return rp::AssetPath::parse(text);
}

// Both changes are only queued. They take effect when on_tsd_world_loading applies its queue,
// after its scope on the task has closed.
void end_load(rp::Commands& commands) {
    commands.remove_resource<TsdLoadingTask>();
    commands.queue_fn("zirivirid::io::tsd::end_load",
                      [](rp::World& world) { world.resource_mut<SceneLoadingState>()->loading = false; });
}

// Called once the descriptor is there: tells the delegate, then requests every file that the scene
// names. A scene that names no files also goes through AwaitingFiles and is settled by a later
// poll.
TsdLoadTaskStatus start_files(rp::World& world, TsdLoadingTask& task, std::unique_ptr<World> scene, rp::Commands& commands) {
    commands.trigger(event::SceneLoadEvent{Step::DescriptorLoaded, {}});
    // The event above is only queued, so the delegate runs before its observers do. It also runs
    // before the paths are gathered, so they come from the scene as the delegate leaves it.
    if (world.contains_resource<app::AppDelegateRes>()) {
        app::call_hook(world, [&](app::AppDelegate& delegate, rp::World&) { delegate.on_tsd_loaded(*scene, task.path); });
    }
    std::vector<std::filesystem::path> paths = scene->assets.get_to_load_paths();
    // Asset paths are relative to the scene file: with a scene in "scenes", "mesh/b.bin" becomes
    // "scenes/mesh/b.bin". An absolute path replaces the directory when joined. Without a scene
    // path they are requested as they stand.
    if (task.path) {
        const std::filesystem::path dir = vorrik_utils::path::parent_path(*task.path);
        for (std::filesystem::path& path : paths) path = vorrik_utils::path::normalize_path(dir / path);
    }
    commands.trigger(event::SceneLoadEvent{Step::LoadingAssets, {}});
    AssetServerWarp server(task.source, world.resource<rp::AssetServer>());
    AwaitingFiles files{std::move(scene), {}};
    for (const std::filesystem::path& path : paths) files.batch.request(server, path);
    return files;
}

// Takes the files by value and gives them back unchanged while the batch has no outcome, so they
// become the task's state again. A single failed file makes the whole load fail, and the files
// that did load are dropped.
TsdLoadTaskStatus poll_files(rp::World& world, AwaitingFiles files, rp::Commands& commands) {
    BinaryAssetOwner owner(world.resource_mut<rp::Assets<loader::BinaryAsset>>().write(), world.resource<rp::AssetServer>());
    std::optional<BinaryRequests::Outcome> outcome = files.batch.poll(owner);
    if (!outcome) return files;
    if (outcome->failed.empty()) {
        commands.trigger(event::SceneLoadEvent{Step::AssetsLoaded, {}});
        return Finished{LoadSucceeded{std::move(files.world), std::move(outcome->loaded)}};
    }
    vorrik_log::error(kLogTarget, "Some assets load failed, aborting scene loading");
    return Finished{LoadFailed{std::move(outcome->failed)}};
}

// Either outcome must reach end_load: a task left in place would make every later load command
// report that the system is busy.
void finish(TsdLoadingTask& task, Finished finished, rp::Commands& commands) {
    if (auto* success = std::get_if<LoadSucceeded>(&finished.outcome)) {
        // The scene, the settings and the file bytes are moved out of the task, which is about to
        // be removed.
        commands.queue(scene::SpawnSceneFromAssetReadyTsd{task.source, std::move(*success->world), task.path,
                                                          std::exchange(task.settings, {}), std::move(success->files)});
    } else {
        // The message names only the first failed file. When the descriptor itself failed, that
        // entry is the scene file, put there by check_tsd_load_failed.
        const auto& failed = std::get<LoadFailed>(finished.outcome).failed;
        std::string message = failed.empty() ? std::string("Scene loading failed")
                                             : fmt::format("Failed to load {}", vorrik_utils::path::display(failed.begin()->first));
        commands.trigger(event::SceneLoadEvent{Step::Failed, std::move(message)});
        vorrik_log::error(kLogTarget, "[TSD-ERROR] Scene loading failed");
    }
    end_load(commands);
}

// The optional parameter lets this condition be evaluated when there is no task. The two systems
// need the task to exist and rely on this check.
bool loading_task_exists(std::optional<rp::Res<TsdLoadingTask>> task) { return task.has_value(); }

}  // namespace

// A command that arrives during another load is logged and dropped, not kept for later.
void LoadTsdFromFileCmd::apply(rp::World& world) {
    if (world.contains_resource<TsdLoadingTask>()) {
        vorrik_log::info(kLogTarget, "Loading system is busy, please wait.");
        return;
    }
    const rp::AssetServer& server = world.resource<rp::AssetServer>();
    // An unusable path throws here, before the task is inserted and the loading flag is set, so it
    // leaves no half-started load behind.
    const rp::AssetPath asset_path = parse_scene_path(path);
    rp::Handle<World> handle = server.load<World>(asset_path);
    world.trigger(event::SceneLoadEvent{Step::LoadingDescriptor, {}});
    // The handle is kept in the task because both systems find the descriptor, or its failure, by
    // the handle's id.
    world.insert_resource(TsdLoadingTask{asset_path.source(), AwaitingWorld{std::move(handle)}, std::move(settings), asset_path.path()});
    world.resource_mut<SceneLoadingState>()->loading = true;
}

// Matches failures to the task by asset id. A failure of some other descriptor, or one that comes
// after the task has left AwaitingWorld, is logged and leaves the task alone.
void check_tsd_load_failed(rp::EventReader<rp::AssetLoadFailedEvent<World>> failures, rp::ResMut<TsdLoadingTask> task) {
    for (const rp::AssetLoadFailedEvent<World>& failure : failures.read()) {
        const auto* awaiting = std::get_if<AwaitingWorld>(&task->status);
        if (awaiting != nullptr && awaiting->handle.id() == failure.id) {
            task->status = Finished{LoadFailed{{{failure.path.path(), failure.error}}}};
        } else {
            vorrik_log::error(kLogTarget, "Found unknown tsd failing id {}", rp::debug_string(failure.id.value()));
        }
    }
}

void on_tsd_world_loading(rp::World& world) {
    rp::CommandQueue queue;
    rp::Commands commands(queue, world);
    world.resource_scope<TsdLoadingTask>([&](rp::World& inner, rp::Mut<TsdLoadingTask> res) {
        TsdLoadingTask& task = res.write();
        // The state is taken out so that its parts can be moved, and Taken marks the gap. The two
        // waiting branches put a state back. The finished branch leaves Taken in place and relies
        // on the queued removal, since a later run that met Taken would panic.
        TsdLoadTaskStatus status = std::exchange(task.status, Taken{});
        if (auto* awaiting = std::get_if<AwaitingWorld>(&status)) {
            // Gives nothing until the descriptor has loaded; the unchanged state then goes back
            // for the next run. Once it is there, it is moved out of the asset store and the task
            // owns it.
            std::optional<World> scene = inner.resource_mut<rp::Assets<World>>()->remove(awaiting->handle.id());
            task.status = scene ? start_files(inner, task, std::make_unique<World>(std::move(*scene)), commands) : std::move(status);
        } else if (auto* files = std::get_if<AwaitingFiles>(&status)) {
            task.status = poll_files(inner, std::move(*files), commands);
        } else if (auto* finished = std::get_if<Finished>(&status)) {
            finish(task, std::move(*finished), commands);
        } else {
            vorrik_utils::panic("the scene-loading task was found taken");
        }
    });
    // Runs the queued commands in order after the scope has ended, so the spawn command or the
    // failure event comes before the removal of the task.
    world.apply_commands(queue);
}

void TsdLoaderPlugin::build(rp::App& app) {
    // A state that is already present is kept, so adding the plugin does not reset it.
    if (!app.world().contains_resource<SceneLoadingState>()) app.insert_resource(SceneLoadingState{});
    rp::init_asset<World>(app);
    rp::register_asset_loader(app, loader::BianryAssetLoader());
    rp::init_asset<loader::BinaryAsset>(app);
    rp::register_asset_loader(app, TsdWorldLoader());
    app.add_systems(rp::Update{}, rp::group(rp::system("zirivirid::io::tsd::check_tsd_load_failed", check_tsd_load_failed),
                                            rp::system("zirivirid::io::tsd::on_tsd_world_loading", on_tsd_world_loading))
                                      .run_if(loading_task_exists));
}

}  // namespace zirivirid::io::tsd

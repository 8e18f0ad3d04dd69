/*
 * Compiles a scene description whose asset files are already in memory, then queues the command
 * that spawns the model. Each stage is announced by a SceneLoadEvent; a failure sends Failed with
 * a message and returns before anything is queued. The command's members are moved from on the
 * way, so it can be applied only once.
 */
#include <zirivirid/scene/asset_ready_tsd.hpp>

#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/event.hpp>
#include <zirivirid/scene/spawn.hpp>

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <render_platform/app/commands.hpp>
#include <vorrik_log/log.hpp>

#include <exception>
#include <string>

namespace zirivirid::scene {

namespace {

namespace rp = render_platform::app;
using Step = event::SceneLoadEvent::Step;

/// Serves the loaded files to the compile.
struct BufLoader {
    rararerud::asset::BufMap bufs;
    std::filesystem::path base_dir;

    // Callable only on an rvalue, because it moves the buffers and the directory out; one loader
    // serves one load.
    rararerud_hl::asset::AssetLoadOutput load_asset(tarquen_scene_descriptor::assets::AssetSpecs specs) && {
        return rararerud::asset::load_asset_from_buf(std::move(specs), std::move(bufs), std::move(base_dir));
    }
};

}  // namespace

void SpawnSceneFromAssetReadyTsd::apply(rp::World& ecs) {
    std::filesystem::path base_dir;
    if (path) {
        // A path such as "/" has no relative part and so no directory to resolve assets against.
        // With no path at all, base_dir just stays empty.
        if (path->empty() || !path->has_relative_path()) {
            const std::string message = fmt::format("Path has no parent: {}", path->string());
            vorrik_log::error(kLogTarget, "{}", message);
            ecs.trigger(event::SceneLoadEvent{Step::Failed, message});
            return;
        }
        base_dir = path->parent_path();
    }
    world.source_path = path;
    ecs.trigger(event::SceneLoadEvent{Step::CompilingModel, {}});
    // The optional lets the model be built inside the try block and used after it.
    std::optional<rararerud_core::model::Model> model;
    try {
        model = rararerud::compiler::compile_tsd(std::move(world), BufLoader{std::move(assets), std::move(base_dir)});
    } catch (const std::exception& failure) {
        const std::string message = fmt::format("Failed to compile scene: {}", failure.what());
        vorrik_log::error(kLogTarget, "{}", message);
        ecs.trigger(event::SceneLoadEvent{Step::Failed, message});
        return;
    }
    ecs.trigger(event::SceneLoadEvent{Step::ModelCompiled, {}});
    ecs.trigger(event::SceneLoadEvent{Step::PreparingEntities, {}});
    ecs.commands().queue(command::SpawnSceneFromModel{source, std::move(settings), std::move(*model)});
}

}  // namespace zirivirid::scene

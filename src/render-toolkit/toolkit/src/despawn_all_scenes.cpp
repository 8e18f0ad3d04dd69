/*
 * Clears the loaded scenes from the world. The scene roots, found by their SceneMeta, are queued
 * for despawn, then the two simple-environment resources are removed and a RenderWorldEvent with
 * value 0 is triggered, with a flush at the end.
 */
#include <render_toolkit/scene/despawn_all_scenes.hpp>

#include <render_toolkit/scene/scene_meta.hpp>
#include <render_toolkit/simple_env/simple_env.hpp>

#include <render_platform/app/commands.hpp>
#include <render_platform/app/query.hpp>

#include <vorrik_log/log.hpp>

#include <string_view>
#include <vector>

namespace render_toolkit::scene {
namespace {

constexpr std::string_view kLogTarget = "render_toolkit::scene";

}  // namespace

void DespawnAllScenes::apply(render_platform::app::World& world) {
    using render_platform::app::Entity;
    vorrik_log::info(kLogTarget, "Clear exist scenes");
    // The roots are copied out first, so the query loop is over before any despawn is requested.
    std::vector<Entity> roots;
    for (Entity root : world.query<Entity, render_platform::app::With<SceneMeta>>()) roots.push_back(root);
    render_platform::app::Commands commands = world.commands();
    for (const Entity root : roots) commands.entity(root).despawn();
    world.remove_resource<simple_env::SimpleEnvConfig>();
    world.remove_resource<simple_env::SimpleEnvResources>();
    world.trigger(RenderWorldEvent{0});
    world.flush();
}

}  // namespace render_toolkit::scene

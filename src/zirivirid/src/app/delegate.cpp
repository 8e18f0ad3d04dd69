/*
 * Commands that pass scene spawns and panics on to the application's `AppDelegate` through
 * `call_hook`. They run with the whole world at hand, which the observers queueing them do not
 * have.
 */
#include <zirivirid/app/delegate.hpp>

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/stop.hpp>

#include <rararerud_hl/model/file_info.hpp>

namespace zirivirid::app {

namespace rp = render_platform::app;

namespace {

/// The editor's title bar shows the spawned model's file.
void update_editor_title(rp::World& world, const rararerud::rararerud::RarareRud& sim) {
    rp::Mut<tarquen_editor::Editor> editor = world.get_resource_mut<tarquen_editor::Editor>();
    if (!editor) return;
    if (!editor.read().gui) tarquen_editor::stop("EditorGui is not initialized");
    const auto* file = sim.model() ? sim.model()->components().find<rararerud_hl::model::FileInfo>() : nullptr;
    // A model without file information, or no model at all, clears the title, so the name of an
    // earlier file does not linger.
    editor->gui->title = file != nullptr ? std::optional(file->source_path.string()) : std::nullopt;
}

}  // namespace

void DispatchSceneSpawnEvent::apply(rp::World& world) {
    call_hook(world, [&](AppDelegate& delegate, rp::World& inner) {
        // The scope hands out the simulation beside the world, so the context can offer both to
        // the delegate. The title is set before the hook runs, so a title the delegate sets itself
        // is kept.
        inner.resource_scope<rararerud::rararerud::RarareRud>([&](rp::World& innermost, rp::Mut<rararerud::rararerud::RarareRud> sim) {
            update_editor_title(innermost, sim.read());
            SceneSpawnedContext context{instances, scenes, sim.write(), innermost};
            delegate.on_scene_spawned(context);
        });
    });
}

void DispatchPanicEvent::apply(rp::World& world) {
    call_hook(world, [](AppDelegate& delegate, rp::World& inner) { delegate.on_panic(inner); });
}

}  // namespace zirivirid::app

/*
 * Sends changed app options to the render world, where they show or hide the editor's Scenes and
 * Gizmos views together. Without the editor's command resource, applying them has no effect.
 */
#include <vorrik_render/options.hpp>

#include <tarquen_editor/editor_gui.hpp>

namespace vorrik_render::options {

void AppOptions::apply_sync(render_platform::app::World& world) && {
    render_platform::app::Mut<tarquen_editor::ViewerCommands> commands =
        world.get_resource_mut<tarquen_editor::ViewerCommands>();
    if (!commands) return;
    for (const std::string_view title : {"Scenes", "Gizmos"}) {
        // Built anew for each title because the call below consumes it.
        auto selection = tarquen_editor::workspace::ViewTitleSelection::exact(title);
        if (left_panel_vis) {
            commands->reveal_views(std::move(selection));
        } else {
            commands->hide_views(std::move(selection));
        }
    }
}

void TrackedOptionsSyncSystem::flush(framework::state::ClientStateRegistry& states, command::CommandList& out) const {
    // A null command is not passed on, so the list gets no empty entry from here.
    if (std::unique_ptr<command::SyncCommand> sync = states.expect_mut<command::Tracked<AppOptions>>().take_sync_command()) {
        out.push_back(std::move(sync));
    }
}

}  // namespace vorrik_render::options

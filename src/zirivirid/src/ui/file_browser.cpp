/*
 * Browses directories in a panel and loads the scene file the user clicks. Navigation changes the
 * FileExplorer resource at once, while a clicked file becomes a queued spawn command. The commands
 * are applied after the panel has finished with its resources, because they work on the whole
 * world.
 */
#include <zirivirid/ui/file_browser.hpp>

#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/io/scene_loading_settings.hpp>

#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/files/file_tree_ui.hpp>
#include <tarquen_editor/stop.hpp>

#include <render_platform/app/command_queue.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/path.hpp>

#include <imgui.h>

namespace zirivirid::ui::file_browser {

namespace fs = std::filesystem;
namespace rp = render_platform::app;
using tarquen_editor::files::FileExplorer;
namespace panel = tarquen_editor::files::FileExplorerPanel;

// Relative paths are made absolute first, so "assets" under /data has the parent /data. If that
// fails, the path is used as given.
fs::path parent_directory(const fs::path& directory) {
    std::error_code error;
    fs::path absolute = fs::absolute(directory, error);
    // "./assets" made absolute keeps its "." component, and a trailing
    // separator leaves an empty last name: neither counts as a level.
    fs::path normal = (error ? directory : absolute).lexically_normal();
    // Drops the empty name after a trailing separator: "/data/assets/" becomes "/data/assets",
    // whose parent is "/data". A bare root has no relative part, skips this and stays the root.
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal.parent_path();
}

void show(FileExplorer& explorer, RefreshFailureNote& note, rp::Commands& commands) {
    // Going up refreshes at once, and a failure ends the drawing for this frame.
    if (panel::selectable_row(false, "..")) {
        explorer.directory = parent_directory(explorer.directory);
        if (const std::error_code error = explorer.refresh()) {
            vorrik_log::error(kLogTarget, "Failed to navigate back: {}", vorrik_utils::path::os_error_text(error));
            return;
        }
    }
    if (explorer.refresh_pending) {
        if (const std::error_code error = explorer.refresh()) {
            // A pending refresh can fail frame after frame, so an error is logged only when it
            // differs from the last one noted.
            if (note.logged != error) {
                vorrik_log::error(kLogTarget, "Failed to refresh file list: {}", vorrik_utils::path::os_error_text(error));
                note.logged = error;
            }
            return;
        }
    }
    // Reached once no refresh has failed in this frame. Forgetting the old error lets the same one
    // be logged if it comes back later.
    note.logged.reset();
    const std::optional<fs::path> clicked =
        panel::show_file_tree(explorer.tree, explorer.selected_file, explorer.extension_filters);
    if (!clicked) return;
    std::error_code ignored;
    // With the error_code overload a failed query does not throw but answers false, so such a path
    // is handled as a file.
    if (fs::is_directory(*clicked, ignored)) {
        // A directory that cannot be entered is left without a message.
        (void)explorer.set_directory(*clicked);
        return;
    }
    explorer.selected_file = *clicked;
    commands.queue(command::SpawnSceneFromFile{clicked->string(), io::SceneLoadingSettings{}});
}

void Files::on_register(rp::App& app) const {
    tarquen_editor::add_panel::register_add_panel<Files>(app, kTitle, false);
    // draw() expects this resource to exist, so it is created at registration.
    app.world().init_resource<RefreshFailureNote>();
}

void Files::draw(tarquen_editor::view::ViewContext& context) const {
    rp::World& world = context.world;
    rp::CommandQueue queue;
    rp::Commands commands(queue, world);
    {
        // The inner scope ends the access to both resources before the queued commands are
        // applied. The early return skips that step, but nothing has been queued by then.
        rp::Mut<FileExplorer> explorer = world.get_resource_mut<FileExplorer>();
        if (!explorer) {
            ImGui::TextUnformatted("File explorer unavailable");
            return;
        }
        rp::Mut<RefreshFailureNote> note = tarquen_editor::expect_resource<RefreshFailureNote>(world);
        // Bookkeeping for the log is not a change others should react to, so the note is written
        // past change detection.
        show(explorer.write(), note.bypass_change_detection(), commands);
    }
    world.apply_commands(queue);
}

}  // namespace zirivirid::ui::file_browser

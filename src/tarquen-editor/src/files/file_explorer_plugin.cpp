/*
 * Installs the file explorer's state as a world resource when the plugin is built, and nothing
 * more.
 */
#include <tarquen_editor/files/file_explorer.hpp>
#include <tarquen_editor/files/file_explorer_plugin.hpp>

#include <render_platform/app/app.hpp>

namespace tarquen_editor::files {

void FileExplorerPlugin::build(render_platform::app::App& app) { app.world().init_resource<FileExplorer>(); }

}  // namespace tarquen_editor::files

#pragma once

// The editor's GUI state (held in `Editor`) and the queue through which
// other subsystems ask the workspace to show, hide or reveal views.

#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/shell_region.hpp>
#include <tarquen_editor/title_bar.hpp>
#include <tarquen_editor/workspace/commands.hpp>
#include <tarquen_editor/workspace/title_selection.hpp>
#include <tarquen_editor/workspace/workspace.hpp>

#include <render_platform/app/world.hpp>

#include <optional>
#include <string>
#include <vector>

namespace tarquen_editor {

/// The log target of the editor frame's records.
inline constexpr std::string_view kEditorLogTarget = "tarquen_editor::editor";

/// Stands for the primary window among the entities (views name it in
/// their context); spawned once the workspace is built.
struct EditorWindow {};

struct EditorGui {
    /// Absent until the initial layout is materialized after start-up.
    std::optional<workspace::ViewerWorkspace> workspace;
    /// The loaded document, shown by the title bar.
    std::optional<std::string> title;
    /// The initial layout, restored on request.
    layout::ViewerLayout layout;
    TitleBar title_bar;

    /// Draws the workspace in what the panels drawn so far left of `region`.
    void draw_viewer(ShellRegion& region, render_platform::app::World& world);
    /// Rebuilds the workspace from `layout`; the old one's entities are
    /// despawned. Throws `MaterializeLayoutError` with nothing touched.
    void reset_layout(render_platform::app::World& world);
};

/// Workspace commands waiting for the next frame (a resource).
struct ViewerCommands {
    std::vector<workspace::ViewerCommand> commands;

    /// Queues `ShowAt` when the layout's root is a single view leaf (the
    /// node is shared, not copied); false, and nothing queued, otherwise.
    bool show_at(const layout::ViewerLayout& layout, workspace::DockTarget target);
    void hide_views(workspace::ViewTitleSelection selection);
    void reveal_views(workspace::ViewTitleSelection selection);
};

}  // namespace tarquen_editor

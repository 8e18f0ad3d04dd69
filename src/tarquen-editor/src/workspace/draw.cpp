#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/workspace/draw.hpp>
#include <tarquen_editor/workspace/tile_behavior.hpp>
#include <tarquen_editor/workspace/tile_tree_ui.hpp>

#include <render_platform/window/wake.hpp>

namespace tarquen_editor::workspace {

void ViewerWorkspace::draw(Rect region, render_platform::app::Entity window, render_platform::app::World& world) {
    apply_commands(world);
    const EditorStyle style = expect_resource<EditorStyle>(world).read();
    {
        TileTreeUi ui(region);
        EditorTileBehavior behavior(window, state, world, style, ui.dragging());
        ui.draw(tree, behavior);
        behavior.clear_inactive_markers(tree);
        // A window that draws only on input shows the edit (a dropped tab, a
        // resize) in the next frame instead of after its wait.
        if (behavior.edited()) render_platform::window::wake_event_loop();
    }
    apply_commands(world);
}

void draw_workspace(ViewerWorkspace* workspace, Rect region, render_platform::app::Entity window,
                    render_platform::app::World& world) {
    if (workspace != nullptr) workspace->draw(region, window, world);
}

}  // namespace tarquen_editor::workspace

#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/workspace/draw.hpp>
#include <tarquen_editor/workspace/tile_behavior.hpp>
#include <tarquen_editor/workspace/tile_tree_ui.hpp>

namespace tarquen_editor::workspace {

bool ViewerWorkspace::draw(Rect region, render_platform::app::Entity window, render_platform::app::World& world) {
    apply_commands(world);
    const EditorStyle style = expect_resource<EditorStyle>(world).read();
    bool edited = false;
    {
        TileTreeUi ui(region);
        EditorTileBehavior behavior(window, state, world, style, ui.dragging());
        ui.draw(tree, behavior);
        behavior.clear_inactive_markers(tree);
        edited = behavior.edited();
    }
    apply_commands(world);
    return edited;
}

bool draw_workspace(ViewerWorkspace* workspace, Rect region, render_platform::app::Entity window,
                    render_platform::app::World& world) {
    return workspace != nullptr && workspace->draw(region, window, world);
}

}  // namespace tarquen_editor::workspace

/*
 * Draws the viewer area, rebuilds it from the default layout, and collects requests to show, hide
 * or reveal views. The requests are only queued here; main_gui() later moves them into the
 * workspace.
 */
#include <tarquen_editor/editor_gui.hpp>
#include <tarquen_editor/workspace/draw.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/window/wake.hpp>

namespace tarquen_editor {

namespace rp = render_platform::app;

void EditorGui::draw_viewer(ShellRegion& region, rp::World& world) {
    // The workspace is drawn for the one EditorWindow entity; without it the region is left
    // untouched.
    auto window = world.query<rp::Entity, rp::With<EditorWindow>>().single();
    if (!window) return;
    const workspace::Rect rect{region.remaining_min.x, region.remaining_min.y, region.remaining_max.x,
                               region.remaining_max.y};
    // Marks the whole region as used. The rectangle was copied first, since this empties it.
    region.remaining_min = region.remaining_max;
    // A window that draws only on input shows the edit in the next frame
    // instead of after its wait.
    if (workspace::draw_workspace(workspace ? &*workspace : nullptr, rect, *window, world)) render_platform::window::wake_event_loop();
}

void EditorGui::reset_layout(rp::World& world) {
    // Built before anything is replaced: if the layout cannot be materialized, the exception
    // leaves the current workspace and options in place.
    workspace::ViewerWorkspace fresh = workspace::ViewerWorkspace::from_layout(layout, world);
    world.insert_resource(layout.options);
    std::optional<workspace::ViewerWorkspace> old = std::exchange(workspace, std::move(fresh));
    if (old) old->despawn_entities(world);
}

bool ViewerCommands::show_at(const layout::ViewerLayout& layout, workspace::DockTarget target) {
    // Accepts a single view as root; an empty layout or a container such as tabs is refused and
    // nothing is queued.
    if (layout.root == nullptr || layout.root->declaration() == nullptr) return false;
    commands.push_back(workspace::ViewerCommand{workspace::ViewerCommand::ShowAt{std::move(target), layout}});
    return true;
}

void ViewerCommands::hide_views(workspace::ViewTitleSelection selection) {
    commands.push_back(
        workspace::ViewerCommand{workspace::ViewerCommand::ApplyToTitles{std::move(selection), workspace::TitleAction::Hide}});
}

void ViewerCommands::reveal_views(workspace::ViewTitleSelection selection) {
    commands.push_back(workspace::ViewerCommand{
        workspace::ViewerCommand::ApplyToTitles{std::move(selection), workspace::TitleAction::Reveal}});
}

}  // namespace tarquen_editor

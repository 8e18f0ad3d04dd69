#pragma once

// The editor shell's one call that draws the workspace into its central
// area each frame.

#include <tarquen_editor/workspace/tiles.hpp>
#include <tarquen_editor/workspace/workspace.hpp>

#include <render_platform/app/entity.hpp>
#include <render_platform/app/world.hpp>

namespace tarquen_editor::workspace {

/// Draws `workspace` into `region` (screen points of the current Dear ImGui
/// frame, between `ImGui::NewFrame` and `ImGui::Render`) as one undecorated
/// window of its own: the queued commands applied, the tile tree laid out
/// and drawn with its tab bars, separators, panes and drag previews, the
/// view markers kept, and the commands queued meanwhile applied. Nothing is
/// drawn when there is no workspace. Stops when the world has no
/// `EditorStyle`. True when the tile tree was edited (a dropped tab, a resize).
bool draw_workspace(ViewerWorkspace* workspace, Rect region, render_platform::app::Entity window,
                    render_platform::app::World& world);

}  // namespace tarquen_editor::workspace

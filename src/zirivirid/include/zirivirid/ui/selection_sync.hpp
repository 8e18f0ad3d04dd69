#pragma once

// Keeps the selection in step with the 3-D view: tree events set the
// pick-selection flags of the meshes that show the item in every spawned
// scene and fill `SelectionState`; 3-D picks fill `SelectionState`.
// Both systems run every frame in the update schedule.

#include <zirivirid/event.hpp>
#include <zirivirid/ui/selection.hpp>
#include <zirivirid/visual/scene_visualization.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/observer.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_toolkit/picking/picking.hpp>
#include <render_toolkit/scene_selection/selection_records.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace zirivirid::ui::selection {

/// The target of the debug records of the mapping.
inline constexpr std::string_view kLogTarget = "zirivirid::ui::selection";

/// The entities the mapping reads and the flags it writes.
struct SelectionEntities {
    render_platform::app::Query<render_toolkit::scene_selection::ScenePickSelection>& picks;
    render_platform::app::Query<render_platform::app::Entity, const scene::SceneVisualization>& scenes;
    render_platform::app::Query<const render_platform::app::Children>& children;
    /// What marks a child of a link as a geometry (links hold gizmo tags too).
    render_platform::app::Query<const render_toolkit::scene_selection::VisualEntityIndex>& geometries;
};

/// Sets the flag of every mesh that shows `item` in every spawned scene to
/// `selected` (a joint: the meshes of its link) and returns how many it set.
std::size_t update_selection_with_entity_map(SelectionEntities entities, const SceneTreeItem& item, bool selected,
                                             const rararerud_hl::model::viewer::SceneTreeViewer& viewer);

/// Tree events to flags and to `SelectionState` (a joint leaves the state alone).
void sync_scene_tree_selection(
    render_platform::app::EventReader<SceneTreeSelectionEvent> events,
    render_platform::app::Query<render_toolkit::scene_selection::ScenePickSelection> picks,
    render_platform::app::Query<render_platform::app::Entity, const scene::SceneVisualization> scenes,
    render_platform::app::Query<const render_platform::app::Children> children,
    render_platform::app::Query<const render_toolkit::scene_selection::VisualEntityIndex> geometries,
    render_platform::app::Res<rararerud::rararerud::RarareRud> sim, render_platform::app::ResMut<SelectionState> state);

/// 3-D deselections, then 3-D selections, of meshes that show a geometry.
void sync_pick_selection_to_state(
    render_platform::app::EventReader<render_toolkit::picking::PointerEvent<render_toolkit::scene_selection::Select>> selects,
    render_platform::app::EventReader<render_toolkit::picking::PointerEvent<render_toolkit::scene_selection::Deselect>> deselects,
    render_platform::app::Query<const render_toolkit::scene_selection::VisualEntityIndex> indices,
    render_platform::app::ResMut<SelectionState> state);

/// A picked mesh stands for its link: every mesh of every geometry of the
/// link follows the picking's selections and deselections, so the whole
/// link is highlighted, not the one part of a mesh file under the pointer.
void pick_whole_links(
    render_platform::app::EventReader<render_toolkit::picking::PointerEvent<render_toolkit::scene_selection::Select>> selects,
    render_platform::app::EventReader<render_toolkit::picking::PointerEvent<render_toolkit::scene_selection::Deselect>> deselects,
    render_platform::app::Query<render_toolkit::scene_selection::ScenePickSelection> picks,
    render_platform::app::Query<render_platform::app::Entity, const scene::SceneVisualization> scenes,
    render_platform::app::Query<const render_platform::app::Children> children,
    render_platform::app::Query<const render_toolkit::scene_selection::VisualEntityIndex> geometries,
    render_platform::app::Res<rararerud::rararerud::RarareRud> sim);

/// A spawned scene (a new model, or the same file reloaded) starts with
/// nothing selected: indices of the model it replaced mean nothing in it.
void clear_selection_on_spawn(render_platform::app::Trigger<event::SceneSpawnedEvent> spawned,
                              render_platform::app::ResMut<SelectionState> state);

}  // namespace zirivirid::ui::selection

/*
 * Hooks the scene tree into the editor. While the panel draws the tree, clicks change the view
 * state and queue selection events there; once drawing is done the panel forwards the queue to the
 * world's event channel. An update system reads that channel and carries each event into the pick
 * flags and the shared selection list. The tree keeps its own highlighted set beside that list.
 */
#include <zirivirid/ui/scene_tree.hpp>

#include <zirivirid/event.hpp>
#include <zirivirid/ui/selection_sync.hpp>

#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/view/registry.hpp>

#include <render_platform/app/observer.hpp>
#include <render_platform/app/system_param.hpp>

namespace zirivirid::ui::scene_tree {

namespace rp = render_platform::app;

void SceneTreeInspector::on_register(rp::App& app) const {
    tarquen_editor::add_panel::register_add_panel<SceneTreeInspector>(app, kTitle, false);
    app.world().init_resource<SceneTreeViewState>();
}

void SceneTreeInspector::draw(tarquen_editor::view::ViewContext& context) const {
    rp::World& world = context.world;
    const rp::Mut<rararerud::rararerud::RarareRud> sim = tarquen_editor::expect_resource<rararerud::rararerud::RarareRud>(world);
    rp::Mut<SceneTreeViewState> state = tarquen_editor::expect_resource<SceneTreeViewState>(world);
    draw_scene_tree(sim.read(), *state);
    // Without queued clicks there is nothing to forward, so the event resource is not looked up.
    if (state.read().pending_events.empty()) return;
    rp::Mut<rp::Events<SceneTreeSelectionEvent>> events = tarquen_editor::expect_resource<rp::Events<SceneTreeSelectionEvent>>(world);
    // Queue order matters, as a plain click queues its deselections before the new selection. The
    // clear afterwards keeps the next frame from sending the same clicks again.
    for (const SceneTreeSelectionEvent& event : state.read().pending_events) events->send(event);
    state->pending_events.clear();
}

void SceneTreePlugin::build(rp::App& app) {
    tarquen_editor::view::register_view<SceneTreeInspector>(app);
    app.add_event<SceneTreeSelectionEvent>();
    app.world().init_resource<selection::SelectionState>();
    app.add_systems(rp::Update{}, rp::system("zirivirid::ui::scene_tree::sync_scene_tree_selection", selection::sync_scene_tree_selection));
    // The tree's set names nodes of the model a new spawn replaced.
    app.add_observer(rp::observer("zirivirid::ui::scene_tree::clear_tree_selection",
                                  [](rp::Trigger<event::SceneSpawnedEvent>, rp::ResMut<SceneTreeViewState> state) {
                                      state->selection.clear();
                                  }));
}

}  // namespace zirivirid::ui::scene_tree

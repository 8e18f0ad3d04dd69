// The panels' plug-ins: what they register, and the tree view's forwarding
// of its clicks as messages.

#include "gui_frame.hpp"
#include "panel_fixture.hpp"

#include <zirivirid/ui/scene_tree.hpp>
#include <zirivirid/ui/selection_info.hpp>

#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/view/registry.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/event.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace zirivirid::testing::panels {
namespace {

namespace rp = render_platform::app;
namespace editor = tarquen_editor;

// The registries are read straight after add_plugins, with no finish and no frame, so each plug-in
// has to register everything checked here while it is being added.
TEST(PanelPlugins, RegisterTheirViewsAddPanelEntriesAndResources) {
    rp::App app;
    app.add_plugins(ui::scene_tree::SceneTreePlugin());
    app.add_plugins(ui::selection_info::SelectionInfoPlugin());
    const auto& views = app.world().resource<editor::view::ViewRegistry>();
    EXPECT_TRUE(views.contains("vorrik::scene_tree"));
    EXPECT_TRUE(views.contains("vorrik::selection"));
    const auto& entries = app.world().resource<editor::add_panel::AddPanelRegistry>().items;
    // Fatal on a mismatch, since the lines below index both entries. Their order is the order in
    // which the plug-ins were added.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].label, "Scene Hierarchy");
    EXPECT_EQ(entries[0].identity.text(), "vorrik::scene_tree");
    EXPECT_EQ(entries[1].label, "Selection");
    EXPECT_EQ(entries[1].identity.text(), "vorrik::selection");
    // Builds the panel through the entry's factory, which shows that the entry leads to a view
    // whose declared title equals the label.
    EXPECT_EQ(entries[0].create().root->declaration()->title, "Scene Hierarchy");
    EXPECT_TRUE(app.world().contains_resource<SceneTreeViewState>());
    EXPECT_TRUE(app.world().contains_resource<SelectionState>());
    EXPECT_TRUE(app.world().contains_resource<ui::selection_info::AssetsInfoMap>());
    EXPECT_TRUE(app.world().contains_resource<rp::Events<SceneTreeSelectionEvent>>());
    // The defaults of the tree's options.
    const SceneTreeViewState& state = app.world().resource<SceneTreeViewState>();
    // One expression covers all seven flags: a single option that is on by default fails it,
    // without telling which.
    EXPECT_FALSE(state.unique_name || state.show_geometries || state.show_joints || state.expand_all || state.low_level ||
                 state.show_counts || state.multi_select);
}

// Seeds `pending_events` directly in place of real clicks, draws the view once, and reads back
// what reached the message queue.
TEST(SceneTreeView, ItsDrawSendsTheDrawsEventsAsMessagesInOrder) {
    rp::App app;
    app.add_plugins(ui::scene_tree::SceneTreePlugin());
    app.world().insert_resource(simulation_of(panel_model()));
    // Link 1 is selected and then deselected, so merging events for the same item, or reordering
    // them, would change the result. In the fixture's model link 1 is "ball_link" and geometry 4
    // is "tip/box".
    const std::vector<SceneTreeSelectionEvent> clicked{SceneTreeSelectionEvent::selected(SceneTreeItem::link(1)),
                                                       SceneTreeSelectionEvent::deselected(SceneTreeItem::link(1)),
                                                       SceneTreeSelectionEvent::selected(SceneTreeItem::geom(4))};
    app.world().resource_mut<SceneTreeViewState>()->pending_events = clicked;
    const auto& messages = app.world().resource<rp::Events<SceneTreeSelectionEvent>>();
    // Taken before the draw, so the reader below returns only messages sent from here on.
    std::uint64_t cursor = messages.next_id();
    const rp::Entity entity = app.world().spawn();
    // Must exist before NewFrame, which needs a current ImGui context.
    GuiFrame gui;
    ImGui::NewFrame();
    ImGui::Begin("tree");
    editor::view::ViewContext context{editor::view::ViewIdentity(ui::scene_tree::SceneTreeInspector::kIdentity),
                                      editor::view::ViewId(1), entity, entity, app.world(), false};
    ui::scene_tree::SceneTreeInspector{}.draw(context);
    ImGui::End();
    // Ends the frame without rendering; the test needs only the draw's side effects on the world.
    ImGui::EndFrame();
    std::vector<SceneTreeSelectionEvent> sent;
    for (const SceneTreeSelectionEvent& event : rp::EventReader(messages, cursor).read()) sent.push_back(event);
    EXPECT_EQ(sent, clicked);
    // The draw has to empty the list, or the next frame would send the same clicks again.
    EXPECT_TRUE(app.world().resource<SceneTreeViewState>().pending_events.empty());
}

}  // namespace
}  // namespace zirivirid::testing::panels

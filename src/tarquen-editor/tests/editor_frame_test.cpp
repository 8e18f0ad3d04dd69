/*
 * Runs main_gui frame by frame in a headless ImGui context, over a world holding an Editor, a
 * toolbar registry, a command queue and update settings. The EditorGui starts with a layout and no
 * workspace; finalize_editor builds the workspace from that layout, so tests that need one call it
 * before their first frame, and others leave it out to reach the failure paths. Results are read
 * back from the world's resources, the captured log and ImGui's own window state. The last test
 * draws nothing and checks layouts directly against the views a world has registered.
 */
#include "test_support/editor/headless_gui.hpp"
#include "test_support/heap_counter.hpp"
#include "test_support/editor/workspace_fixture.hpp"

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/editor_plugin.hpp>
#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/editor_toolbar.hpp>
#include <tarquen_editor/stop.hpp>

#include <test_support/panic.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

namespace tarquen_editor {
namespace {

namespace rp = render_platform::app;
using testing::LogView;
using testing::ViewportView;

/// What the editor plug-in installs, without a window: the frame runs in a
/// headless GUI.
class EditorFrame : public ::testing::Test {
protected:
    // The layout is a parameter so that a derived fixture can start the same world from a layout
    // that finalize_editor refuses.
    explicit EditorFrame(layout::ViewerLayout initial = layout::new_view<LogView>()) {
        rp::World& world = app.world();
        world.insert_resource(EditorStyle{});
        world.insert_resource(ViewerCommands{});
        world.insert_resource(toolbar::EditorToolbarRegistry{});
        world.insert_resource(WindowUpdateSettings::desktop_app());
        Editor editor;
        editor.gui = EditorGui{std::nullopt, std::nullopt, std::move(initial), TitleBar{}};
        world.insert_resource(std::move(editor));
    }

    rp::World& world() { return app.world(); }
    // Dereferences the optional gui, so it must not be called once a test has reset it.
    EditorGui& gui() { return *world().resource_mut<Editor>()->gui; }
    ViewerCommands& commands() { return *world().resource_mut<ViewerCommands>(); }
    void frame(ImVec2 pointer = ImVec2(-1, -1), bool pressed = false) {
        // The closure reaches the world through world() and never through gui(), which lets a test
        // run a frame after the gui is gone.
        headless.bare_frame([&] { main_gui(world()); }, pointer, pressed);
    }
    /// A click on the toolbar's restore-layout button, alone in the strip.
    void press_restore() {
        // The registry has no items, so the restore button is first: it starts 8 points in and is
        // 40 wide, and 8 + 20 = 28 is its middle on both axes.
        headless.bare_click(ImVec2(28, 28), [&] { main_gui(world()); });
    }
    /// The left edge of the workspace's window in the last frame.
    float workspace_left() {
        // ImGui finds no window under this name until one has been begun; -1 then stands apart
        // from both valid edges, 0 and 56.
        ImGuiWindow* window = ImGui::FindWindowByName("tarquen_editor_workspace");
        return window != nullptr ? window->Pos.x : -1.0f;
    }

    vorrik_log::testing::LogCapture log{std::string(kEditorLogTarget)};
    testing::WorkspaceApp workspace_app;
    // Refers into workspace_app, so it has to stay declared below it.
    rp::App& app = workspace_app.app;
    testing::HeadlessGui headless;
};

// The view named second is queued first and so takes the plain title, while first gets the #1
// suffix. Applying the queue in reverse would swap the two holders.
TEST_F(EditorFrame, CommandsQueuedBeforeTheFirstFrameAreAppliedInOrder) {
    finalize_editor(world());
    const layout::ViewerLayout first = testing::viewport_leaf();
    const layout::ViewerLayout second = testing::viewport_leaf();
    ASSERT_TRUE(commands().show_at(second, workspace::DockTarget{workspace::DockTarget::CurrentTabs{}}));
    ASSERT_TRUE(commands().show_at(first, workspace::DockTarget{workspace::DockTarget::CurrentTabs{}}));
    frame();
    EXPECT_TRUE(commands().commands.empty());
    const auto& titles = gui().workspace->state.titles.entries();
    ASSERT_TRUE(titles.contains("Viewport") && titles.contains("Viewport #1"));
    EXPECT_EQ(titles.at("Viewport").holder, testing::id_of(second));
    EXPECT_EQ(titles.at("Viewport #1").holder, testing::id_of(first));
    EXPECT_TRUE(log.messages().empty());
}

// The first frame empties the queue although neither command can be applied. The second frame runs
// with a workspace and shows that the dropped commands do not come back: the log stays at two
// messages and nothing is pending.
TEST_F(EditorFrame, CommandsWithoutAWorkspaceAreDroppedWithOneWarningEach) {
    commands().show_at(testing::viewport_leaf(), workspace::DockTarget{workspace::DockTarget::AutoSibling{}});
    commands().hide_views(workspace::ViewTitleSelection::exact("Log"));
    frame();
    EXPECT_TRUE(commands().commands.empty());
    EXPECT_EQ(log.messages(), (std::vector<std::string>(2, "failed to queue a Viewer command without a runtime workspace")));
    finalize_editor(world());
    frame();
    EXPECT_EQ(log.messages().size(), 2u);
    EXPECT_TRUE(gui().workspace->state.pending.empty());
}

TEST_F(EditorFrame, ShowAtQueuesOnlyASingleViewLeaf) {
    using layout::ViewerLayout;
    const workspace::DockTarget target{workspace::DockTarget::CurrentTabs{}};
    // Each container holds exactly one view, so the refusal rests on the root being a container
    // and not on the number of views.
    for (const ViewerLayout& container : {ViewerLayout::tabs({layout::new_view<LogView>()}),
                                          ViewerLayout::horizontal({layout::new_view<LogView>()}),
                                          ViewerLayout::vertical({layout::new_view<LogView>()})}) {
        EXPECT_FALSE(commands().show_at(container, target));
    }
    EXPECT_TRUE(commands().commands.empty());
    const ViewerLayout leaf = layout::new_view<LogView>();
    EXPECT_TRUE(commands().show_at(leaf, target));
    ASSERT_EQ(commands().commands.size(), 1u);
    const auto& queued = std::get<workspace::ViewerCommand::ShowAt>(commands().commands[0].command);
    EXPECT_EQ(queued.layout.root, leaf.root);
}

TEST_F(EditorFrame, ARestoreThatCannotMaterializeLogsOncePerPressAndKeepsTheWorkspace) {
    finalize_editor(world());
    // Counted after finalize_editor, so the workspace's own entities are included and anything
    // left behind by a failed restore would raise the number.
    const std::size_t alive = workspace_app.alive();
    const auto entities = gui().workspace->state.view_entities;
    // A registered view stands before the unregistered one, so the restore has something valid to
    // build before it fails. Changing the layout does not touch the current workspace; only the
    // restore button reads it here.
    gui().layout = layout::ViewerLayout::tabs({layout::new_view<LogView>(), layout::new_view<testing::TableView<15>>()});
    press_restore();
    press_restore();
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>(
                  2, "failed to reset Viewer layout: View identity `vorrik-render::gizmos` is not registered")));
    EXPECT_EQ(workspace_app.alive(), alive);
    EXPECT_EQ(gui().workspace->state.view_entities, entities);
}

TEST_F(EditorFrame, ARestoreReplacesTheWorkspaceAndDespawnsTheOldViews) {
    finalize_editor(world());
    // The fixture's layout is a single LogView leaf, so the first entry is the only one. The
    // entity is copied out because the restore replaces the map.
    const rp::Entity old = gui().workspace->state.view_entities.begin()->second.value();
    press_restore();
    EXPECT_FALSE(world().is_alive(old));
    ASSERT_TRUE(gui().workspace.has_value());
    EXPECT_EQ(gui().workspace->state.view_entities.size(), 1u);
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(EditorFrame, TheWorkspaceTakesTheWidthTheToolbarLeaves) {
    finalize_editor(world());
    // With the strip shown the workspace starts at 56, which is the 8 point margin, the 40 point
    // button and 8 points more. Hiding it in the same world must give the room back on the next
    // frame.
    for (const bool shown : {true, false}) {
        world().resource_mut<toolbar::EditorToolbarRegistry>()->visible = shown;
        frame();
        EXPECT_EQ(workspace_left(), shown ? 56.0f : 0.0f) << shown;
    }
}

TEST_F(EditorFrame, AWarmFrameAllocatesNothing) {
    finalize_editor(world());
    // The first frames let buffers grow to their working size. The pointer rests on the restore
    // button throughout, so the measured frame repeats the warm ones exactly, hover included.
    for (int i = 0; i < 5; ++i) frame(ImVec2(28, 28));
    // The result is the baseline: a peak still equal to it after the frame means the heap in use
    // never rose above this level.
    const std::size_t held = vorrik_utils::testing::heap::reset_peak();
    frame(ImVec2(28, 28));
    EXPECT_EQ(vorrik_utils::testing::heap::peak(), held);
}

TEST_F(EditorFrame, InspectorEventsLastOneFrame) {
    finalize_editor(world());
    // Both collections are filled by hand, so the test depends on no inspector being drawn.
    world().resource_mut<Editor>()->inspector_events.clicked.insert(7);
    world().resource_mut<Editor>()->inspector_events.toggled[8] = true;
    frame();
    EXPECT_TRUE(world().resource<Editor>().inspector_events.clicked.empty());
    EXPECT_TRUE(world().resource<Editor>().inspector_events.toggled.empty());
}

TEST_F(EditorFrame, TheFrameAndTheFinalizeStopWithoutTheirGui) {
    world().resource_mut<Editor>()->gui.reset();
    // The fallback text differs from the expected message, so a call that returns without a stop
    // fails the comparison.
    EXPECT_EQ(test_support::caught_message<EditorStop>([&] { frame(); }, "<no stop>"), "missing gui");
    EXPECT_EQ(test_support::caught_message<EditorStop>([&] { finalize_editor(world()); }, "<no stop>"),
              "missing EditorGui during finalize");
}

class EditorFrameWithUnregisteredView : public EditorFrame {
protected:
    EditorFrameWithUnregisteredView() : EditorFrame(layout::new_view<testing::TableView<15>>()) {}
};

TEST_F(EditorFrameWithUnregisteredView, TheBuiltInLayoutStopsAtStartUp) {
    // The expected text is a prefix for the built-in layout followed by the same words the restore
    // failure and check_layout_views use for the unregistered view.
    EXPECT_EQ(test_support::caught_message<EditorStop>([&] { finalize_editor(world()); }, "<no stop>"),
              "every default ViewerLayout ViewIdentity should be registered: View identity `vorrik-render::gizmos` "
              "is not registered");
}

TEST(CallerLayout, IsRefusedNamingTheFirstUnregisteredView) {
    using layout::new_view;
    using layout::ViewerLayout;
    testing::WorkspaceApp workspace_app;
    const rp::World& world = workspace_app.world();
    // The control case: a layout of registered views passes, so the refusals below come from the
    // views and not from the check itself.
    EXPECT_NO_THROW(check_layout_views(testing::interactive_layout(), world));
    // The unregistered view sits in tabs inside a vertical inside a horizontal, behind two
    // registered leaves, so the check has to walk the whole tree to reach it.
    const ViewerLayout nested = ViewerLayout::horizontal(
        {new_view<LogView>(), ViewerLayout::vertical({new_view<ViewportView>(), ViewerLayout::tabs({new_view<testing::TableView<15>>()})})});
    EXPECT_EQ(test_support::caught_message<UnregisteredLayoutViewError>([&] { check_layout_views(nested, world); },
                                                                        "<no error>"),
              "View identity `vorrik-render::gizmos` is not registered");
    // A world with nothing registered refuses even LogView, which the world above accepts: the
    // answer depends on the world passed in.
    rp::World empty;
    EXPECT_EQ(test_support::caught_message<UnregisteredLayoutViewError>(
                  [&] { check_layout_views(new_view<LogView>(), empty); }, "<no error>"),
              "View identity `builtin::log` is not registered");
}

}  // namespace
}  // namespace tarquen_editor

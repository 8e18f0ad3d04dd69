/*
 * Fixed layouts are materialized and the outcome compared in full: the tree as text, the titles,
 * the focus and the number of entities. Further tests follow titles as views close and open, and
 * ask when a viewport is the last one. Tests that need a world make their own WorkspaceApp, so
 * entity counts start afresh in each. In the expected strings H and V are splits and Tabs is a
 * group; a star follows the first entry of each group of several, and a group of one has none.
 */
#include "tile_description.hpp"
#include "test_support/editor/workspace_fixture.hpp"

#include <tarquen_editor/viewport_components.hpp>
#include <tarquen_editor/workspace/workspace.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

namespace tarquen_editor::workspace {
namespace {

namespace rp = render_platform::app;
using layout::new_view;
using layout::ViewerLayout;
using testing::describe;
using testing::id_of;

// Freed titles stay in the index without a holder, so they are filtered out here. The result keeps
// the order of entries(), on which comparisons with a written list depend.
std::vector<std::string> held_titles(const ViewerWorkspace& workspace) {
    std::vector<std::string> titles;
    for (const auto& [title, entry] : workspace.state.titles.entries()) {
        if (entry.holder) titles.push_back(title);
    }
    return titles;
}

TEST(Materialize, TheInteractiveLayoutGivesItsTreeTitlesAndTheViewportFocused) {
    testing::WorkspaceApp app;
    const ViewerLayout layout = testing::interactive_layout();
    const ViewerWorkspace workspace = ViewerWorkspace::from_layout(layout, app.world());
    EXPECT_EQ(describe(workspace.tree),
              "H[V[Tabs[Viewport], Tabs[Log*, Files]], V[Tabs[Joint*, Selection, Scene Hierarchy, Dof, Sensors, "
              "Contacts], Tabs[Actuator*, Scenes, Gizmos, Simulation Flags, Statistics, Metrics]]]");
    // One entity for each pane: 3 on the left, 6 and 6 on the right. Splits and tab groups get
    // none.
    EXPECT_EQ(app.alive(), 15U);
    EXPECT_EQ(workspace.state.view_tiles.size(), 15U);
    EXPECT_EQ(held_titles(workspace).size(), 15U);
    // The viewport is declared last but materialized first.
    const auto& left = std::get<layout::ViewerLayoutKind::Vertical>(
        std::get<layout::ViewerLayoutKind::Horizontal>(layout.root->node).children[0].root->node);
    // Ends the test when nothing is focused, because the lines below dereference the value.
    ASSERT_TRUE(workspace.state.focused.has_value());
    EXPECT_EQ(*workspace.state.focused, id_of(left.children[0]));
    EXPECT_EQ(workspace.tree.get(workspace.state.view_tiles.at(*workspace.state.focused))->pane()->title, "Viewport");
    EXPECT_FALSE(workspace.state.hovered_tab.has_value());
    EXPECT_TRUE(workspace.state.pending.empty());
}

TEST(Materialize, TheDefaultLayoutWrapsTheBareActuatorLeafInItsOwnGroup) {
    testing::WorkspaceApp app;
    const ViewerWorkspace workspace = ViewerWorkspace::from_layout(testing::default_layout(), app.world());
    // Actuator stands directly in a split in the layout, yet comes out as a group of one, like any
    // other leaf outside tabs.
    EXPECT_EQ(describe(workspace.tree),
              "H[V[Tabs[Viewport], Tabs[Log]], V[Tabs[Joint*, Sensors], Tabs[Actuator], Tabs[Dof*, Metrics]]]");
    EXPECT_EQ(app.alive(), 7U);
}

// `layout` is a function so that the layout, and the view ids taken with it, are made when the
// test runs and not when the suite is registered.
struct ShapeCase {
    const char* name;
    ViewerLayout (*layout)();
    const char* tree;
};

class MaterializeShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MaterializeShape, GivesTheTree) {
    testing::WorkspaceApp app;
    const ViewerWorkspace workspace = ViewerWorkspace::from_layout(GetParam().layout(), app.world());
    EXPECT_EQ(describe(workspace.tree), GetParam().tree);
}

// A leaf inside tabs stays as it is, a leaf in a split gets its own group, and a split may itself
// be a tab. Empty containers survive, since nothing simplifies the tree here. The last argument
// turns `name` into part of the test's name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaterializeShape,
    ::testing::Values(
        ShapeCase{"SingleLeaf", [] { return new_view<testing::Joint>(); }, "Tabs[Joint]"},
        ShapeCase{"TabsOfALeafAndASplit",
                  [] {
                      return ViewerLayout::tabs(
                          {new_view<testing::Joint>(),
                           ViewerLayout::horizontal({new_view<testing::Dof>(), new_view<testing::Scenes>()})});
                  },
                  "Tabs[Joint*, H[Tabs[Dof], Tabs[Scenes]]]"},
        ShapeCase{"EmptyTabs", [] { return ViewerLayout::tabs({}); }, "Tabs[]"},
        ShapeCase{"EmptySplit", [] { return ViewerLayout::vertical({}); }, "V[]"},
        ShapeCase{"SameBaseTitleTwice",
                  [] { return ViewerLayout::tabs({new_view<testing::Joint>(), new_view<testing::Joint>()}); },
                  "Tabs[Joint*, Joint #1]"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(Materialize, AViewDeclaredHiddenGetsAnInvisiblePaneAndIsNotFocused) {
    testing::WorkspaceApp app;
    const ViewerLayout hidden = layout::builder<testing::Joint>().with_component(view::ViewVisibility{false}).build();
    const ViewerLayout shown = new_view<testing::Dof>();
    const ViewerWorkspace workspace =
        ViewerWorkspace::from_layout(ViewerLayout::tabs({hidden, shown}), app.world());
    // The hidden view keeps its place and the star; only the focus passes over it, to Dof.
    EXPECT_EQ(describe(workspace.tree), "Tabs[Joint(hidden)*, Dof]");
    EXPECT_EQ(workspace.state.focused, id_of(shown));
}

TEST(Materialize, FailuresNameTheFaultAndLeaveNoEntityBehind) {
    testing::WorkspaceApp app;
    // Copies of one built leaf share its id, which is what makes the layout below a duplicate. Two
    // calls of new_view would give two ids.
    const ViewerLayout twice = new_view<testing::Joint>();
    // "vorrik-render::gizmos" is not registered here.
    const ViewerLayout unknown = new_view<testing::TableView<15>>();
    // The repeat sits in a different container from the first use, so ids must be compared across
    // the whole layout. In the second case two registered views precede the unknown one, and
    // neither may leave an entity.
    const struct {
        ViewerLayout layout;
        MaterializeLayoutError::Case which;
        std::string message;
    } cases[] = {
        {ViewerLayout::horizontal({new_view<testing::Dof>(), twice, ViewerLayout::tabs({twice})}),
         MaterializeLayoutError::Case::DuplicateViewId,
         fmt::format("ViewId `{}` occurs more than once in the layout", id_of(twice))},
        {ViewerLayout::tabs({new_view<testing::Dof>(), new_view<testing::Scenes>(), unknown}),
         MaterializeLayoutError::Case::View, "View identity `vorrik-render::gizmos` is not registered"},
    };
    // Both cases share one world, so the zero checked after the first is also the starting point
    // of the second.
    for (const auto& c : cases) {
        try {
            ViewerWorkspace::from_layout(c.layout, app.world());
            // Without this a call that did not throw would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const MaterializeLayoutError& error) {
            EXPECT_EQ(error.which(), c.which);
            EXPECT_EQ(error.what(), c.message);
        }
        EXPECT_EQ(app.alive(), 0U) << c.message;
    }
}

TEST(Materialize, DespawnEntitiesDespawnsEveryViewAndSkipsOnesAlreadyGone) {
    testing::WorkspaceApp app;
    ViewerWorkspace workspace = ViewerWorkspace::from_layout(testing::default_layout(), app.world());
    // One of the seven entities goes without the workspace being told, so its record still names
    // an entity that is dead when despawn_entities() reaches it.
    app.world().despawn(*workspace.state.view_entities.begin()->second);
    workspace.despawn_entities(app.world());
    EXPECT_EQ(app.alive(), 0U);
}

TEST(Titles, AFreedBaseIsReusedAndAFreedSuffixIsNot) {
    TitleIndex titles;
    const view::ViewId a(1), b(2), c(3), d(4), e(5);
    EXPECT_EQ(titles.allocate("Viewport", a), "Viewport");
    EXPECT_EQ(titles.allocate("Viewport", b), "Viewport #1");
    EXPECT_EQ(titles.allocate("Viewport", c), "Viewport #2");
    titles.release("Viewport", a);
    EXPECT_EQ(titles.allocate("Viewport", d), "Viewport");
    titles.release("Viewport #1", b);
    // "Viewport #1" is free again but is not handed out: numbers for a base only go up, and 1 and
    // 2 have been used.
    EXPECT_EQ(titles.allocate("Viewport", e), "Viewport #3");
    // View b never held this title, c does, so the call must change nothing.
    titles.release("Viewport #2", b);
    EXPECT_EQ(titles.entries().at("Viewport #2").holder, c) << "only the holder frees its title";
    // The base and the suffixes 1 to 3; giving the base to d reused its entry.
    EXPECT_EQ(titles.entries().size(), 4U) << "entries are never removed";
    EXPECT_FALSE(titles.entries().at("Viewport #1").holder.has_value());
    // A suffixed title used as a base counts on its own; a taken candidate is skipped.
    EXPECT_EQ(titles.allocate("Viewport #1", view::ViewId(6)), "Viewport #1");
    // View 6 now holds the base "Viewport #1", so the suffix is added to that whole string.
    EXPECT_EQ(titles.allocate("Viewport #1", view::ViewId(7)), "Viewport #1 #1");
    EXPECT_EQ(titles.allocate("viewport", view::ViewId(8)), "viewport") << "case matters";
}

TEST(Titles, ClosedViewsFreeTheirTitlesInTheWorkspace) {
    testing::WorkspaceApp app;
    const ViewerLayout first = testing::viewport_leaf();
    const ViewerLayout second = testing::viewport_leaf();
    const ViewerLayout third = testing::viewport_leaf();
    ViewerWorkspace workspace = ViewerWorkspace::from_layout(ViewerLayout::tabs({first, second, third}), app.world());
    EXPECT_EQ(describe(workspace.tree), "Tabs[Viewport*, Viewport #1, Viewport #2]");
    // Frees "Viewport", which the next Show takes. Closing the second view then frees "Viewport
    // #1", but the Show after that gets "Viewport #3". Other viewports stay open throughout, so no
    // close here concerns the last one.
    EXPECT_TRUE(workspace.close(app.world(), id_of(first)));
    // Only queues the command; the view opens in apply_commands().
    workspace.state.pending.push_back({ViewerCommand::Show{testing::viewport_leaf()}});
    workspace.apply_commands(app.world());
    EXPECT_TRUE(workspace.close(app.world(), id_of(second)));
    workspace.state.pending.push_back({ViewerCommand::Show{testing::viewport_leaf()}});
    workspace.apply_commands(app.world());
    EXPECT_EQ(held_titles(workspace), (std::vector<std::string>{"Viewport", "Viewport #2", "Viewport #3"}));
}

TEST(LastViewport, OnlyTheOneViewportPaneCounts) {
    testing::WorkspaceApp app;
    const ViewerLayout first = testing::viewport_leaf();
    const ViewerLayout second = layout::builder<testing::ViewportView>()
                                    .with_component(viewport::ViewportState{})
                                    .with_component(view::ViewVisibility{false})
                                    .build();
    const ViewerLayout joint = new_view<testing::Joint>();
    ViewerWorkspace workspace = ViewerWorkspace::from_layout(ViewerLayout::tabs({first, joint, second}), app.world());
    // Captures by reference, so each call judges the workspace as it is then. The leaf must still
    // be in view_tiles, or at() throws.
    const auto last = [&](const ViewerLayout& leaf) {
        return is_last_viewport(workspace.tree, workspace.state.view_entities, app.world(),
                                workspace.state.view_tiles.at(id_of(leaf)));
    };
    // Not a viewport at all, so never the last one.
    EXPECT_FALSE(last(joint));
    EXPECT_FALSE(last(first)) << "a hidden viewport counts";
    EXPECT_FALSE(last(second));
    workspace.remove_leaf(app.world(), workspace.state.view_tiles.at(id_of(second)));
    EXPECT_TRUE(last(first));
    // An unknown tile gives false, not an error.
    EXPECT_FALSE(is_last_viewport(workspace.tree, workspace.state.view_entities, app.world(), TileId{9999}));
    // A viewport whose entity is gone is no viewport.
    app.world().despawn(*workspace.state.view_entities.at(id_of(first)));
    // The pane is still in the tree, as the despawn went past the workspace; the missing entity
    // alone changes the answer from true.
    EXPECT_FALSE(last(first));
}

}  // namespace
}  // namespace tarquen_editor::workspace

/*
 * Tests the commands that change a workspace: showing, docking, hiding and closing views, singly
 * or by title. Most cases are rows of one table: a row prepares a workspace, returns the commands
 * to run and the log they must write, and states the expected tree, entity count and focused
 * title. The fixture runs commands the way a frame does, so the expected trees are those after
 * simplification and layout. Separate tests cover the visibility markers, stale entities and title
 * patterns.
 */
#include "tile_description.hpp"
#include "test_support/editor/workspace_fixture.hpp"

#include <tarquen_editor/workspace/workspace.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>

namespace tarquen_editor::workspace {
namespace {

namespace rp = render_platform::app;
using layout::new_view;
using layout::ViewerLayout;
using testing::describe;
using testing::id_of;

/// The workspaces the commands run on, laid out in their window.
enum class Base {
    /// H[ Tabs[Viewport], V[ Tabs[Joint, Dof], Tabs[Log] ] ]
    Full,
    /// H[ V[ Tabs[Viewport], Tabs[Log] ], Tabs[Viewport #1] ]
    TwoViewports,
    /// Tabs[Viewport]
    OneViewport,
    /// Tabs[]
    Empty,
};

// Holds an app, one leaf for each view the cases use, and the workspace built from some of them.
// The leaves stay the same for the whole test, so their ids still find a view after it was moved,
// hidden or respawned.
struct Workspace {
    // The members below are initialised before this body runs, so the leaves and the app's world
    // are ready to build from. The layout at the end gives the tiles rectangles, which the docking
    // cases depend on.
    explicit Workspace(Base base) {
        switch (base) {
            case Base::Full:
                built = viewer_tree({ViewerLayout::horizontal(
                    {viewport, ViewerLayout::vertical({ViewerLayout::tabs({joint, dof}), log})})});
                break;
            case Base::TwoViewports:
                built = viewer_tree({ViewerLayout::horizontal({ViewerLayout::vertical({viewport, log}), second})});
                break;
            case Base::OneViewport: built = viewer_tree(viewport); break;
            case Base::Empty: built = viewer_tree(ViewerLayout::tabs({})); break;
        }
        lay_out(window);
    }
    ViewerWorkspace viewer_tree(const ViewerLayout& layout) { return ViewerWorkspace::from_layout(layout, app.world()); }
    void lay_out(Rect area) { built.tree.layout(area, 0.5f, 28.0f); }
    /// One frame's worth: the queue applied, the tree simplified and laid out.
    void run(std::vector<ViewerCommand> commands) {
        // Replaces whatever was still pending, so a run applies exactly the commands it is given.
        built.state.pending = std::move(commands);
        built.apply_commands(app.world());
        built.tree.simplify();
        lay_out(window);
    }
    // Throws when the view has no pane, which ends the test at once.
    TileId tile_of(const ViewerLayout& leaf) const { return built.state.view_tiles.at(id_of(leaf)); }
    // Valid for a view whose entry still holds an entity; one that was not built has no entry and
    // makes at() throw.
    rp::Entity entity_of(const ViewerLayout& leaf) const { return *built.state.view_entities.at(id_of(leaf)); }

    testing::WorkspaceApp app;
    ViewerLayout viewport = testing::viewport_leaf();
    ViewerLayout second = testing::viewport_leaf();
    ViewerLayout joint = new_view<testing::Joint>();
    ViewerLayout dof = new_view<testing::Dof>();
    ViewerLayout log = new_view<testing::LogView>();
    ViewerLayout scenes = new_view<testing::Scenes>();
    Rect window{0, 0, 800, 600};
    ViewerWorkspace built;
};

using Commands = std::vector<ViewerCommand>;

ViewerCommand show(ViewerLayout layout) { return {ViewerCommand::Show{std::move(layout)}}; }
// Being no template, this overload wins over the one below when the target is CurrentTabs.
ViewerCommand show_at(DockTarget::CurrentTabs, ViewerLayout layout) {
    return {ViewerCommand::ShowAt{DockTarget{DockTarget::CurrentTabs{}}, std::move(layout)}};
}
template <class Target>
ViewerCommand show_at(Target target, ViewerLayout layout) {
    return {ViewerCommand::ShowAt{DockTarget{target}, std::move(layout)}};
}
ViewerCommand set_visible(const ViewerLayout& leaf, bool visible) {
    return {ViewerCommand::SetVisible{id_of(leaf), visible}};
}
ViewerCommand titles(ViewTitleSelection selection, TitleAction action) {
    return {ViewerCommand::ApplyToTitles{std::move(selection), action}};
}
ViewTitleSelection compiled(std::optional<std::vector<std::string>> include, std::vector<std::string> exclude) {
    // For patterns known to compile: std::get throws if the result is an error.
    return std::get<ViewTitleSelection>(ViewTitleSelection::compile(include, exclude));
}

// What a case's setup hands back: the commands still to run and the messages they are expected to
// log, in order.
struct Outcome {
    Commands commands;
    std::vector<std::string> log;
};

struct CommandCase {
    const char* name;
    Base base;
    /// Sets the workspace up (it may run frames of its own) and gives the
    /// commands to check with the log they must write.
    std::function<Outcome(Workspace&)> act;
    const char* tree;
    /// View entities alive afterwards.
    std::size_t alive;
    /// The focused view's tab title afterwards, "" for none.
    const char* focused;
};

class CommandTable : public ::testing::TestWithParam<CommandCase> {};

// The setup runs before the log is captured, so messages from its own frames do not count. The
// commands then run as one frame, and tree, entities, focus and log are checked after it.
TEST_P(CommandTable, GivesTheTreeTheEntitiesAndTheLog) {
    const CommandCase& c = GetParam();
    Workspace w(c.base);
    Outcome outcome = c.act(w);
    const vorrik_log::testing::LogCapture log{kLogTarget};
    w.run(std::move(outcome.commands));
    EXPECT_EQ(describe(w.built.tree), c.tree);
    EXPECT_EQ(w.app.alive(), c.alive);
    std::string focused;
    // The focused id can name a view without a pane; that reads as "", like no focus at all.
    if (w.built.state.focused && w.built.state.view_tiles.contains(*w.built.state.focused)) {
        focused = w.built.tree.get(w.built.state.view_tiles.at(*w.built.state.focused))->pane()->title;
    }
    EXPECT_EQ(focused, c.focused);
    // The log is compared only if the capture could be installed; the other checks hold either
    // way.
    if (log.installed()) {
        EXPECT_EQ(log.messages(), outcome.log);
    }
    // Every pane is the one its view maps to.
    for (const auto& [id, tile] : w.built.tree.all()) {
        // Moved and replaced panes get checked here too: a stale entry in view_tiles would point
        // to another tile or be absent.
        if (const ViewInstance* pane = tile.pane()) {
            EXPECT_EQ(w.built.state.view_tiles.at(pane->id), id);
        }
    }
}

// In these strings `*` follows the active tab of a group with several tabs, `(hidden)` marks a
// hidden pane and `@` precedes a share. Cases that must leave the tree alone compare with this
// one.
constexpr const char* kFull = "H[Tabs[Viewport], V[Tabs[Joint*, Dof], Tabs[Log]]]";

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandTable,
    ::testing::Values(
        CommandCase{"ShowOfALiveViewOnlyRevealsIt", Base::Full,
                    [](Workspace& w) {
                        // Hides the view first, so that showing it has something to reveal. The
                        // pane stays in its group, no entity is added and the focus does not move.
                        w.run({set_visible(w.dof, false)});
                        return Outcome{{show(w.dof)}, {}};
                    },
                    kFull, 4, "Viewport"},
        CommandCase{"ShowGoesToTheFocusedGroup", Base::Full,
                    [](Workspace& w) { return Outcome{{show(w.scenes)}, {}}; },
                    "H[Tabs[Viewport, Scenes*], V[Tabs[Joint*, Dof], Tabs[Log]]]", 5, "Scenes"},
        CommandCase{"ShowOfANonLeaf", Base::Full,
                    [](Workspace&) {
                        // A group is not a view, so the command is refused with a message and
                        // nothing is spawned.
                        return Outcome{{show(ViewerLayout::tabs({}))},
                                       {"failed to show View: expected a ViewerLayout View leaf"}};
                    },
                    kFull, 4, "Viewport"},
        CommandCase{"ShowOfAStalePaneReplacesIt", Base::Full,
                    [](Workspace& w) {
                        // The pane now refers to a dead entity. Showing the view drops that pane
                        // and makes a new one in the focused group, still titled `Joint` because
                        // the old title was released. The count goes from 4 to 3 and back to 4.
                        w.app.world().despawn(w.entity_of(w.joint));
                        return Outcome{{show(w.joint)}, {}};
                    },
                    "H[Tabs[Viewport, Joint*], V[Tabs[Dof], Tabs[Log]]]", 4, "Joint"},
        CommandCase{"ShowOnAnEmptyTreeMakesTheRoot", Base::Empty,
                    [](Workspace& w) {
                        // A frame without commands still simplifies, which removes the empty group
                        // and leaves a tree without a root.
                        w.run({});
                        EXPECT_EQ(describe(w.built.tree), "") << "the empty group is pruned";
                        return Outcome{{show(w.scenes)}, {}};
                    },
                    "Tabs[Scenes]", 1, "Scenes"},
        CommandCase{"ShowWithNothingCurrentKeepsTheTreeBeside", Base::Full,
                    [](Workspace& w) {
                        // Without a focused group the new one goes beside the old tree. The old
                        // horizontal split is then joined into the new one, and its two children
                        // divide its share of 1 into 0.5 each.
                        w.built.state.focused.reset();
                        return Outcome{{show(w.scenes)}, {}};
                    },
                    "H[Tabs[Viewport]@0.5, V[Tabs[Joint*, Dof], Tabs[Log]]@0.5, Tabs[Scenes]]", 5, "Scenes"},
        CommandCase{"CurrentTabsWithNothingFocused", Base::Full,
                    [](Workspace& w) {
                        // Unlike a plain show, an explicit CurrentTabs target has no fallback: it
                        // fails, and the count of 4 shows that no entity is left behind.
                        w.built.state.focused.reset();
                        return Outcome{{show_at(DockTarget::CurrentTabs{}, w.scenes)},
                                       {"failed to show View: dock target `CurrentTabs` is not available"}};
                    },
                    kFull, 4, ""},
        CommandCase{"CurrentTabsFollowsTheHoveredTab", Base::Full,
                    [](Workspace& w) {
                        w.built.state.focused.reset();
                        // The hovered tab stands in for the missing focus, so the new view lands
                        // in the group that holds Log.
                        w.built.state.hovered_tab = w.tile_of(w.log);
                        return Outcome{{show_at(DockTarget::CurrentTabs{}, w.scenes)}, {}};
                    },
                    "H[Tabs[Viewport], V[Tabs[Joint*, Dof], Tabs[Log, Scenes*]]]", 5, "Scenes"},
        CommandCase{"TabsContainingPlacesANewView", Base::Full,
                    [](Workspace& w) {
                        // The named view decides the group, not the focus, which is on Viewport at
                        // this point.
                        return Outcome{{show_at(DockTarget::TabsContaining{id_of(w.log)}, w.scenes)}, {}};
                    },
                    "H[Tabs[Viewport], V[Tabs[Joint*, Dof], Tabs[Log, Scenes*]]]", 5, "Scenes"},
        CommandCase{"TabsContainingMovesAShownView", Base::Full,
                    [](Workspace& w) {
                        // The view is already shown elsewhere, so its pane moves and the entity
                        // count stays at 4.
                        return Outcome{{show_at(DockTarget::TabsContaining{id_of(w.log)}, w.joint)}, {}};
                    },
                    "H[Tabs[Viewport], V[Tabs[Dof], Tabs[Log, Joint*]]]", 4, "Joint"},
        CommandCase{"TabsContainingAViewWithoutAPane", Base::Full,
                    [](Workspace& w) {
                        // No view has this id, and the failed target is quoted in the message.
                        return Outcome{{show_at(DockTarget::TabsContaining{view::ViewId(999999)}, w.scenes)},
                                       {"failed to show View: dock target `TabsContaining(ViewId(999999))` is not "
                                        "available"}};
                    },
                    kFull, 4, "Viewport"},
        CommandCase{"SiblingOfOnlyRevealsAShownView", Base::Full,
                    [](Workspace& w) {
                        // A shown view is not moved by SiblingOf, in contrast to TabsContaining:
                        // the hidden tab just becomes visible where it was.
                        w.run({set_visible(w.dof, false)});
                        return Outcome{{show_at(DockTarget::SiblingOf{id_of(w.viewport)}, w.dof)}, {}};
                    },
                    kFull, 4, "Viewport"},
        CommandCase{"SiblingOfInASplitKeepsItsShare", Base::Full,
                    [](Workspace& w) {
                        const TileId group = *w.built.tree.parent_of(w.tile_of(w.viewport));
                        // An explicit share of 2 makes it visible that the new sibling takes over
                        // the same share instead of halving it, while the vertical split keeps
                        // none of its own.
                        w.built.tree.get(*w.built.tree.root())->linear()->shares[group] = 2.0f;
                        return Outcome{{show_at(DockTarget::SiblingOf{id_of(w.viewport)}, w.scenes)}, {}};
                    },
                    "H[Tabs[Viewport]@2, Tabs[Scenes]@2, V[Tabs[Joint*, Dof], Tabs[Log]]]", 5, "Scenes"},
        CommandCase{"SiblingOfInTheOtherDirectionSplitsTheGroup", Base::Full,
                    [](Workspace& w) {
                        // Log's group stands in the vertical split, and the new group is expected
                        // right after it in that same split.
                        return Outcome{{show_at(DockTarget::SiblingOf{id_of(w.log)}, w.scenes)}, {}};
                    },
                    "H[Tabs[Viewport], V[Tabs[Joint*, Dof], Tabs[Log], Tabs[Scenes]]]", 5, "Scenes"},
        CommandCase{"SiblingOfTheWideRootSplitsItHorizontally", Base::OneViewport,
                    [](Workspace& w) {
                        // The group fills the 800 by 600 window, so being wider than tall it is
                        // split side by side.
                        return Outcome{{show_at(DockTarget::SiblingOf{id_of(w.viewport)}, w.scenes)}, {}};
                    },
                    "H[Tabs[Viewport], Tabs[Scenes]]", 2, "Scenes"},
        CommandCase{"SiblingOfTheTallRootSplitsItVertically", Base::OneViewport,
                    [](Workspace& w) {
                        // Both steps are needed: run() lays out with the stored window afterwards,
                        // and the command must already find rectangles for the 300 by 800 area.
                        w.window = {0, 0, 300, 800};
                        w.lay_out(w.window);
                        return Outcome{{show_at(DockTarget::SiblingOf{id_of(w.viewport)}, w.scenes)}, {}};
                    },
                    "V[Tabs[Viewport], Tabs[Scenes]]", 2, "Scenes"},
        CommandCase{"SiblingOfAViewWithoutAPane", Base::Full,
                    [](Workspace& w) {
                        // The target is the very view to be shown, which has no pane yet, so there
                        // is nothing to stand beside.
                        return Outcome{{show_at(DockTarget::SiblingOf{id_of(w.scenes)}, w.scenes)},
                                       {fmt::format("failed to show View: dock target `SiblingOf(ViewId({}))` is "
                                                    "not available",
                                                    id_of(w.scenes))}};
                    },
                    kFull, 4, "Viewport"},
        CommandCase{"AutoSiblingGoesBesideTheLargerViewportGroup", Base::TwoViewports,
                    [](Workspace&) {
                        // Both viewport groups are about half the window wide, but the first
                        // shares its height with Log, so `Viewport #1` has the larger area and
                        // gets the new sibling.
                        return Outcome{{show_at(DockTarget::AutoSibling{}, testing::viewport_leaf())}, {}};
                    },
                    "H[V[Tabs[Viewport], Tabs[Log]], Tabs[Viewport #1], Tabs[Viewport #2]]", 4, "Viewport #2"},
        CommandCase{"AutoSiblingWithoutAVisibleViewportIsLikeShow", Base::Full,
                    [](Workspace& w) {
                        // The one viewport is hidden and no longer counts as a place to dock
                        // beside, so the view joins the focused group. The hidden pane still holds
                        // its title, hence `Viewport #1`.
                        w.run({set_visible(w.viewport, false)});
                        return Outcome{{show_at(DockTarget::AutoSibling{}, testing::viewport_leaf())}, {}};
                    },
                    "H[Tabs[Viewport(hidden), Viewport #1*], V[Tabs[Joint*, Dof], Tabs[Log]]]", 5, "Viewport #1"},
        CommandCase{"AddToTabsOfARemovedGroup", Base::Full,
                    [](Workspace& w) {
                        // The id is taken while the group exists. Closing Log empties the group,
                        // the frame prunes it together with the split that is left with one child,
                        // and the id then names nothing.
                        const TileId group = *w.built.tree.parent_of(w.tile_of(w.log));
                        w.run({{ViewerCommand::Close{id_of(w.log)}}});
                        return Outcome{{{ViewerCommand::AddToTabs{group, w.scenes}}},
                                       {"failed to add View to Tabs: dock target `CurrentTabs` is not available"}};
                    },
                    "H[Tabs[Viewport], Tabs[Joint*, Dof]]", 3, "Viewport"},
        CommandCase{"AddToTabsAppendsTheLastTab", Base::Full,
                    [](Workspace& w) {
                        // The target group is named directly, so the view goes to its end and
                        // takes both the active tab and the focus, although another group was
                        // focused.
                        const TileId group = *w.built.tree.parent_of(w.tile_of(w.joint));
                        return Outcome{{{ViewerCommand::AddToTabs{group, w.scenes}}}, {}};
                    },
                    "H[Tabs[Viewport], V[Tabs[Joint, Dof, Scenes*], Tabs[Log]]]", 5, "Scenes"},
        CommandCase{"AddToTabsReplacesAStalePaneOfTheView", Base::Full,
                    [](Workspace& w) {
                        const TileId group = *w.built.tree.parent_of(w.tile_of(w.log));
                        // With its entity gone, the old Joint pane must vanish from its group when
                        // the new one is added beside Log; otherwise the view would have two
                        // panes.
                        w.app.world().despawn(w.entity_of(w.joint));
                        return Outcome{{{ViewerCommand::AddToTabs{group, w.joint}}}, {}};
                    },
                    "H[Tabs[Viewport], V[Tabs[Dof], Tabs[Log, Joint*]]]", 4, "Joint"},
        CommandCase{"CloseOfTheOnlyViewport", Base::Full,
                    [](Workspace& w) {
                        // The last viewport is not closed. The refusal is logged with the same
                        // words as for a view that is not live, yet the entity count shows that it
                        // still is.
                        return Outcome{{{ViewerCommand::Close{id_of(w.viewport)}}},
                                       {fmt::format("ViewId `{}` is not live", id_of(w.viewport))}};
                    },
                    kFull, 4, "Viewport"},
        CommandCase{"SetVisibleOfAnUnknownView", Base::Full,
                    [](Workspace&) {
                        // An unknown id changes nothing, even when the request is to show it.
                        return Outcome{{{ViewerCommand::SetVisible{view::ViewId(999999), true}}},
                                       {"ViewId `999999` is not live"}};
                    },
                    kFull, 4, "Viewport"},
        CommandCase{"ExactTitleSelectsOnlyThatTitle", Base::Full,
                    [](Workspace& w) {
                        // The second view with this base title becomes `Scenes #1`. The exact
                        // selection hides just `Scenes`, so `Scenes #1` stays visible and focused.
                        w.run({show(w.scenes), show(new_view<testing::Scenes>())});
                        return Outcome{{titles(ViewTitleSelection::exact("Scenes"), TitleAction::Hide)}, {}};
                    },
                    "H[Tabs[Viewport, Scenes(hidden), Scenes #1*], V[Tabs[Joint*, Dof], Tabs[Log]]]", 6, "Scenes #1"},
        CommandCase{"IncludeAndExcludeTogether", Base::Full,
                    [](Workspace& w) {
                        // The group now holds `Viewport`, `Viewport #1` and `Viewport #2`. The
                        // include list picks all three and Dof, and the exclude list takes
                        // `Viewport #1` out again. Hiding moves neither the active tab nor the
                        // focus.
                        w.run({show(testing::viewport_leaf()), show(testing::viewport_leaf())});
                        return Outcome{{titles(compiled({{"Viewport.*", "Dof"}}, {".*#1"}), TitleAction::Hide)}, {}};
                    },
                    "H[Tabs[Viewport(hidden), Viewport #1, Viewport #2(hidden)*], V[Tabs[Joint*, Dof(hidden)], "
                    "Tabs[Log]]]",
                    6, "Viewport #2"},
        CommandCase{"CloseByTitleKeepsTheLastViewportInTitleOrder", Base::Full,
                    [](Workspace& w) {
                        // Closing goes in title order: `Viewport` and `Viewport #1` go, and by
                        // then `Viewport #2` is the last viewport and stays. That takes the count
                        // from 6 to 4, without a message.
                        w.run({show(testing::viewport_leaf()), show(testing::viewport_leaf())});
                        return Outcome{{titles(compiled({{"Viewport.*"}}, {}), TitleAction::Close)}, {}};
                    },
                    "H[Tabs[Viewport #2], V[Tabs[Joint*, Dof], Tabs[Log]]]", 4, "Viewport #2"},
        CommandCase{"ASelectionMatchingNothingDoesNothing", Base::Full,
                    [](Workspace&) {
                        // With no include list every title is admitted, and the exclude pattern
                        // then rejects them all, so the close action has no view to work on.
                        return Outcome{{titles(compiled(std::nullopt, {".*"}), TitleAction::Close)}, {}};
                    },
                    kFull, 4, "Viewport"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// Follows one view through hiding and revealing. Its place and its active mark in the group must
// survive, while the marker components on its entity must not.
TEST(SetVisible, HidingKeepsThePlaceAndDropsTheMarkersAndRevealingShowsItThere) {
    Workspace w(Base::Full);
    rp::World& world = w.app.world();
    const rp::Entity joint = w.entity_of(w.joint);
    const rp::Entity dof = w.entity_of(w.dof);
    // The markers are inserted by hand, so the test does not depend on the systems that normally
    // set them. The second view gets one as well, to show that hiding clears the hidden view's
    // alone.
    world.insert(joint, view::ViewActive{}, view::ViewHovered{}, view::ViewInputOwner{});
    world.insert(dof, view::ViewActive{});
    w.run({set_visible(w.joint, false)});
    EXPECT_EQ(describe(w.built.tree), "H[Tabs[Viewport], V[Tabs[Joint(hidden)*, Dof], Tabs[Log]]]");
    EXPECT_FALSE(world.has<view::ViewActive>(joint));
    EXPECT_FALSE(world.has<view::ViewHovered>(joint));
    EXPECT_FALSE(world.has<view::ViewInputOwner>(joint));
    EXPECT_EQ(*world.get<view::ViewVisibility>(joint), view::ViewVisibility{false});
    EXPECT_TRUE(world.has<view::ViewActive>(dof)) << "other views keep theirs";
    // A hidden tab gets no rectangle in the layout even though the tree still marks it active.
    EXPECT_FALSE(w.built.tree.rect(w.tile_of(w.joint)).has_value());
    EXPECT_TRUE(w.built.tree.rect(w.tile_of(w.dof)).has_value()) << "the group shows its next visible tab";

    w.run({set_visible(w.joint, true)});
    EXPECT_EQ(describe(w.built.tree), kFull);
    EXPECT_EQ(*world.get<view::ViewVisibility>(joint), view::ViewVisibility{true});
    EXPECT_TRUE(w.built.tree.rect(w.tile_of(w.joint)).has_value());
}

// The entity is despawned behind the workspace's back, so the first call that touches the view has
// to notice. It returns false and empties the entry, but the key stays, which is why at() still
// works.
TEST(SetVisible, AViewWhoseEntityIsGoneIsNotLiveAndItsEntryIsCleared) {
    Workspace w(Base::Full);
    w.app.world().despawn(w.entity_of(w.dof));
    EXPECT_FALSE(w.built.set_visible(w.app.world(), id_of(w.dof), false));
    EXPECT_FALSE(w.built.state.view_entities.at(id_of(w.dof)).has_value());
}

// Takes the pane away by hand, from the tree and from view_tiles, while the entity lives on.
// Closing must not depend on finding a pane.
TEST(Close, AViewWithoutAPaneStillHasItsEntityDespawned) {
    Workspace w(Base::Full);
    const rp::Entity log = w.entity_of(w.log);
    w.built.tree.remove(w.tile_of(w.log));
    w.built.state.view_tiles.erase(id_of(w.log));
    EXPECT_TRUE(w.built.close(w.app.world(), id_of(w.log)));
    EXPECT_FALSE(w.app.world().is_alive(log));
    EXPECT_FALSE(w.built.close(w.app.world(), id_of(w.log))) << "nothing is left to close";
}

TEST(TitleSelection, APatternThatDoesNotCompileIsAnErrorValueNamingIt) {
    // Three patterns, two of them bad: `Scenes` compiles, `(` fails, and the exclude pattern `[`
    // is not reached.
    const ViewTitleSelection::Compiled bad = ViewTitleSelection::compile(std::vector<std::string>{"Scenes", "("}, {"["});
    const auto* error = std::get_if<TitlePatternError>(&bad);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->pattern(), "(") << "include patterns compile first";
    // rfind with position 0 tests for a prefix, so the reason that RE2 appends is left open.
    EXPECT_EQ(std::string(error->what()).rfind("title pattern `(` does not compile: ", 0), 0U) << error->what();
    // The extra parenthesis would close the group put around the pattern, giving `^(?:a))$`, which
    // does not compile either.
    EXPECT_TRUE(std::holds_alternative<TitlePatternError>(ViewTitleSelection::compile(std::nullopt, {"a)"})));
}

TEST(TitleSelection, PatternsMatchWholeTitlesInLinearTime) {
    // Nested repetition lets the same run of letters be divided in countless ways. RE2 matches in
    // time linear in the title's length, so 100000 letters without a closing `b` finish quickly.
    const ViewTitleSelection hostile = compiled({{"(a*)*b"}}, {});
    // A backtracking engine takes exponential time on this title.
    const std::string title(100000, 'a');
    EXPECT_FALSE(hostile.matches(title));
    EXPECT_TRUE(hostile.matches(title + "b"));

    // The title is full of characters with a meaning in patterns. Unescaped, it could match other
    // titles and would miss its own text.
    const ViewTitleSelection exact = ViewTitleSelection::exact("Gizmos (a+b)*.[1]");
    EXPECT_TRUE(exact.matches("Gizmos (a+b)*.[1]"));
    EXPECT_FALSE(exact.matches("Gizmos (aab).[1]")) << "meta-characters are escaped";
    EXPECT_FALSE(compiled({{"Scenes"}}, {}).matches("Scenes #1")) << "a pattern matches the whole title";
    EXPECT_FALSE(compiled({{"a|b"}}, {}).matches("ab")) << "alternatives stay inside the anchors";
    // No include list and no exclude patterns together select every title.
    EXPECT_TRUE(compiled(std::nullopt, {}).matches("anything"));
}

}  // namespace
}  // namespace tarquen_editor::workspace

/*
 * Tests the tab bars and the tile tree's response to the mouse. The first tests call the pure
 * sizing functions with an invented text width, so their numbers can be worked out by hand. The
 * others draw a whole workspace in headless frames, click or drag at computed points, and then
 * read the tree, the workspace state and the marker components of the view entities. The points
 * come from the same width rule that the first tests check, so a change to tab padding, gap or
 * button size affects both halves.
 */
#include "drawn_workspace.hpp"

#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/workspace/tile_behavior.hpp>
#include <tarquen_editor/workspace/tile_tree_ui.hpp>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarquen_editor::workspace {
namespace {

namespace rp = render_platform::app;
using layout::new_view;
using layout::ViewerLayout;
using testing::DrawnWorkspace;
using view::ViewActive;
using view::ViewHovered;
using view::ViewInputOwner;

// Tests aim at tabs with half this height, y = 14, and at pane bodies with any y well below 28. It
// has to agree with the bar height that is drawn.
constexpr float kBar = 28.0f;
// Has to agree with the title padding of the style in use, or the computed tab edges miss the
// drawn ones.
constexpr float kPadding = 12.0f;

struct TabWidthCase {
    float title;
    float padding;
    float gap;
    bool closable;
    float width;
};

TEST(TabWidth, IsTheTitlePaddedOnBothSidesWithRoomForTheCloseButtonWhenClosable) {
    // The first case is 10 + 2 x 12 + 4 + 12 = 50, where the last 12 is the close button. Without
    // the button its gap goes too: 10 + 2 x 12 = 34, and in the last case the gap of 9 adds
    // nothing.
    const std::vector<TabWidthCase> cases{
        {10.0f, 12.0f, 4.0f, true, 50.0f},
        {10.0f, 12.0f, 4.0f, false, 34.0f},
        {10.0f, 5.0f, 2.0f, true, 34.0f},
        {0.0f, 3.0f, 9.0f, false, 6.0f},
    };
    for (const TabWidthCase& c : cases) {
        EditorStyle style;
        style.tab_title_padding = c.padding;
        style.tab_close_gap = c.gap;
        EXPECT_EQ(tab_width(c.title, style, c.closable), c.width) << c.title << " " << c.padding << " " << c.closable;
    }
}

struct ElideCase {
    std::string title;
    float max_width;
    std::string shown;
};

TEST(ElideTitle, KeepsWhatFitsAndEndsAnOverflowingTitleInAnEllipsisOnWholeCharacters) {
    // Ten points a whole character, "…" included ("é" is two bytes); a cut one is drawn as nothing.
    const TextWidth width = [](std::string_view text) {
        float points = 0.0f;
        for (std::size_t i = 0; i < text.size();) {
            // The lead byte tells how long the UTF-8 sequence should be, and the loop below counts
            // how many of its bytes are really there.
            const auto lead = static_cast<unsigned char>(text[i]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            std::size_t whole = 1;
            while (whole < length && i + whole < text.size() && (static_cast<unsigned char>(text[i + whole]) & 0xC0) == 0x80) ++whole;
            // A sequence cut in the middle adds no width, so a title cut between the bytes of "é"
            // would measure as if it fitted. The expected strings catch that.
            if (whole == length) points += 10.0f;
            // `whole` starts at 1, so even a stray byte moves the loop forward.
            i += whole;
        }
        return points;
    };
    // "Viewport" measures 80 and fits exactly at 80. At 79 "Viewpor…" would still be 80, so one
    // more letter goes and "Viewpo…" at 70 is shown. The ellipsis stays even where it does not fit
    // itself, as for "Log" in 5 points, but an empty title gets none.
    const std::vector<ElideCase> cases{
        {"Viewport", 80.0f, "Viewport"},
        {"Viewport", 79.0f, "Viewpo…"},
        {"Viewport", 30.0f, "Vi…"},
        {"Caméra", 40.0f, "Cam…"},
        {"Caméra", 30.0f, "Ca…"},
        {"Log", 5.0f, "…"},
        {"", 0.0f, ""},
    };
    for (const ElideCase& c : cases) EXPECT_EQ(elide_title(c.title, c.max_width, width), c.shown) << c.title << " " << c.max_width;
}

TEST(FitTabs, AFullBarCutsTheWideTitlesShortSoEveryCloseButtonFits) {
    // Ten points a byte; a closable tab adds 2 x 12 padding, a 4 gap and a 12 button.
    const TextWidth width = [](std::string_view text) { return 10.0f * static_cast<float>(text.size()); };
    const EditorStyle style;
    const auto bar = [&](float room) {
        std::vector<BarTab> tabs;
        for (const char* title : {"Log", "Files Explorer Long", "Scene Hierarchy"}) {
            // Ids count from 1, as the size is read before the tab is added. The width passed in
            // is the one the tab would like to have, and fit_tabs may lower it.
            tabs.push_back(BarTab{TileId{tabs.size() + 1}, title, true, tab_width(width(title), style, true)});
        }
        std::vector<BarTab> overflow;
        fit_tabs(tabs, overflow, room, std::nullopt, style, width);
        EXPECT_TRUE(overflow.empty()) << room;
        return tabs;
    };
    // The wished widths are 70, 230 and 190, which add up to exactly 490, so this is the smallest
    // bar that cuts nothing.
    const std::vector<BarTab> roomy = bar(490.0f);
    EXPECT_EQ(roomy[1].title, "Files Explorer Long") << "a bar with room keeps every title";
    EXPECT_EQ(roomy[1].width, 230.0f);
    // Log keeps its 70, and the other two share the remaining 230 as 115 each. That leaves 75 for
    // a title: "File…" takes 70, while "Files…" would take 80. The tab stays 115 wide although its
    // cut title needs less.
    const std::vector<BarTab> full = bar(300.0f);
    EXPECT_EQ(full[0].title, "Log") << "a tab narrower than its share keeps its width";
    EXPECT_EQ(full[0].width, 70.0f);
    EXPECT_EQ(full[1].title, "File\xE2\x80\xA6");
    EXPECT_EQ(full[2].title, "Scen\xE2\x80\xA6");
    EXPECT_NEAR(full[1].width, 115.0f, 0.01f);
    EXPECT_NEAR(full[2].width, 115.0f, 0.01f);
}

// `active` is an index into the titles. The matching tile id is one higher.
struct OverflowCase {
    float room;
    std::size_t active;
    std::vector<std::string> shown;
    std::vector<std::string> overflow;
};

TEST(FitTabs, ANarrowBarKeepsFourCharactersOfEachTitleAndMovesTheTabsPastItToTheMenu) {
    // Ten points a byte ("…" is three); a closable tab adds 40 to its title.
    const TextWidth width = [](std::string_view text) { return 10.0f * static_cast<float>(text.size()); };
    const EditorStyle style;
    // At a room of 650 the whole widths, 710 in total, are 60 too wide. The cut falls on the
    // widest tab alone: Scene Hierarchy goes from 190 to 130, which leaves 90 for "Scene …", and
    // Selection at 130 stays whole.
    const std::vector<std::string> titles{"Joint", "Selection", "Scene Hierarchy", "Dof", "Sensors", "Contacts"};
    // Whole and readable widths: Joint 90, Selection 130 and "Sele…" 110, Scene Hierarchy 190 and "Scen…" 110,
    // Dof 70, Sensors 110, Contacts 120 and "Cont…" 110.
    const std::vector<OverflowCase> cases{
        {650.0f, 0, {"Joint", "Selection", "Scene …", "Dof", "Sensors", "Contacts"}, {}},
        {400.0f, 0, {"Joint", "Selec…", "Scene…", "Dof"}, {"Sensors", "Contacts"}},
        // A narrow tab further on still takes the room a wide one left.
        {190.0f, 0, {"Joint", "Dof"}, {"Selection", "Scene Hierarchy", "Sensors", "Contacts"}},
        {190.0f, 5, {"Dof", "Contacts"}, {"Joint", "Selection", "Scene Hierarchy", "Sensors"}},
        {400.0f, 4, {"Joint", "Selection", "Dof", "Sensors"}, {"Scene Hierarchy", "Contacts"}},
        // A lone tab wider than the bar is cut to the bar.
        {80.0f, 2, {"S…"}, {"Joint", "Selection", "Dof", "Sensors", "Contacts"}},
    };
    // The active tab has its room set aside first. In a bar of 190 with Contacts active, 110 is
    // reserved and 80 is left: Joint at 90 does not fit, Dof at 70 does. The 10 points still free
    // then let Contacts show its whole title at 120.
    for (const OverflowCase& c : cases) {
        std::vector<BarTab> tabs;
        for (const std::string& title : titles) {
            tabs.push_back(BarTab{TileId{tabs.size() + 1}, title, true, tab_width(width(title), style, true)});
        }
        std::vector<BarTab> overflow;
        // Works in place: `tabs` keeps what the bar shows and `overflow` receives the rest, both
        // in their original order.
        fit_tabs(tabs, overflow, c.room, TileId{c.active + 1}, style, width);
        std::vector<std::string> shown, moved;
        float used = 0.0f;
        for (const BarTab& tab : tabs) {
            shown.push_back(tab.title);
            used += tab.width;
        }
        for (const BarTab& tab : overflow) moved.push_back(tab.title);
        EXPECT_EQ(shown, c.shown) << c.room << " " << c.active;
        EXPECT_EQ(moved, c.overflow) << c.room << " " << c.active;
        // The slack only absorbs float rounding from dividing the room among the tabs.
        EXPECT_LE(used, c.room + 0.01f) << c.room << " " << c.active;
    }
}

/// The stand-in workspace with the geometry of its left group's tabs.
struct TwoGroups : testing::TwoGroups {
    // Measured with ImGui's current font, so the result follows the font in use and no pixel width
    // is written down.
    static float text(const char* title) { return ImGui::CalcTextSize(title).x; }
    /// Tab button rectangles of the left group, from its left edge.
    float viewport_width() const { return text("Viewport") + 2 * kPadding; }
    // Log can be closed, so its tab has the gap and the button as well. The only viewport cannot,
    // which is why viewport_width leaves them out.
    float log_width() const { return text("Log") + 2 * kPadding + 4.0f + TileTreeUi::kCloseButtonSize; }
    ImVec2 log_tab() const { return ImVec2(viewport_width() + log_width() * 0.5f, kBar * 0.5f); }
    /// The centre of the Log tab's close button.
    ImVec2 log_close() const { return ImVec2(viewport_width() + log_width() - kPadding - 6.0f, kBar * 0.5f); }
    // An entry without a value counts as not alive, but a leaf that has no entry at all makes `at`
    // throw.
    bool alive(const layout::ViewerLayout& leaf) {
        const auto& entry = workspace.state.view_entities.at(testing::id_of(leaf));
        return entry.has_value() && world().is_alive(*entry);
    }
};

TEST(TileTreeUi, TabsAreAsWideAsTheirDrawnButtons) {
    TwoGroups drawn;
    const std::optional<TileId> none;
    struct Probe {
        float x;
        std::optional<TileId> hovered;
    };
    const float v = drawn.viewport_width();
    const float l = drawn.log_width();
    // The probes sit half a point on either side of the edge between the two tabs, one point left
    // of the close button, and just past the last tab, where nothing may be hovered.
    const std::vector<Probe> probes{
        {1.0f, drawn.tile_of(drawn.viewport)},
        {v - 0.5f, drawn.tile_of(drawn.viewport)},
        {v + 0.5f, drawn.tile_of(drawn.log)},
        {v + l - kPadding - 12.0f - 1.0f, drawn.tile_of(drawn.log)},
        {v + l + 0.5f, none},
    };
    for (const Probe& probe : probes) {
        // Two frames with the pointer at rest, because ImGui decides what is hovered from the
        // windows laid out in the frame before.
        drawn.frame(ImVec2(probe.x, kBar * 0.5f));
        drawn.frame(ImVec2(probe.x, kBar * 0.5f));
        EXPECT_EQ(drawn.workspace.state.hovered_tab, probe.hovered) << probe.x;
    }
}

TEST(TileTreeUi, ClickingATabShowsItsPaneAndMovesTheMarkers) {
    TwoGroups drawn;
    const rp::World& world = drawn.world();
    const rp::Entity viewport = drawn.entity_of(drawn.viewport);
    const rp::Entity log = drawn.entity_of(drawn.log);
    // Gives the viewport pane the input first. Without this the later checks that it lost its
    // markers would pass trivially.
    drawn.click(ImVec2(20.0f, 100.0f));
    ASSERT_TRUE(world.has<ViewInputOwner>(viewport));
    ASSERT_TRUE(world.has<ViewHovered>(viewport));
    EXPECT_FALSE(world.has<ViewActive>(log));

    drawn.click(drawn.log_tab());
    EXPECT_EQ(drawn.tabs_of(drawn.log).active, drawn.tile_of(drawn.log));
    EXPECT_EQ(drawn.workspace.state.focused, testing::id_of(drawn.log));
    // Several panes can be active at once, one shown tab in each group, whereas input ownership
    // leaves the viewport when Log takes it.
    EXPECT_TRUE(world.has<ViewActive>(log));
    EXPECT_TRUE(world.has<ViewInputOwner>(log));
    EXPECT_FALSE(world.has<ViewActive>(viewport));
    EXPECT_FALSE(world.has<ViewHovered>(viewport));
    EXPECT_FALSE(world.has<ViewInputOwner>(viewport));
    // The other group's shown tab keeps its marker.
    EXPECT_TRUE(world.has<ViewActive>(drawn.entity_of(drawn.joint)));
}

TEST(TileTreeUi, AMiddleClickClosesAClosableTabAndNotTheLastViewport) {
    TwoGroups drawn;
    // A point 10 from the left edge lies within the 12 points of padding, so it hits the first tab
    // whatever its title measures.
    drawn.click(ImVec2(10.0f, kBar * 0.5f), ImGuiMouseButton_Middle);
    EXPECT_TRUE(drawn.alive(drawn.viewport));
    EXPECT_EQ(drawn.tabs_of(drawn.viewport).children.size(), 2u);

    const rp::Entity log = drawn.entity_of(drawn.log);
    // The title is copied before the click, as the pane that holds it goes away with its tile.
    const std::string title = drawn.workspace.tree.get(drawn.tile_of(drawn.log))->pane()->title;
    drawn.click(drawn.log_tab(), ImGuiMouseButton_Middle);
    EXPECT_FALSE(drawn.world().is_alive(log));
    EXPECT_FALSE(drawn.workspace.state.view_tiles.contains(testing::id_of(drawn.log)));
    // Closing keeps the title's entry and only clears its holder, so `at` must still find it.
    EXPECT_EQ(drawn.workspace.state.titles.entries().at(title).holder, std::nullopt);
    EXPECT_EQ(drawn.tabs_of(drawn.viewport).children, std::vector<TileId>{drawn.tile_of(drawn.viewport)});
}

TEST(TileTreeUi, TheCloseButtonClosesOnlyInsideItsSquare) {
    struct Case {
        float dx;
        bool closes;
    };
    // From the button's centre: inside its 12 x 12 square, and past its left edge.
    for (const Case c : {Case{0.0f, true}, Case{5.0f, true}, Case{-5.0f, true}, Case{-7.5f, false}, Case{-10.0f, false}}) {
        // A new workspace for each case, because a click that closes Log leaves nothing for the
        // next offset to hit.
        TwoGroups drawn;
        const ImVec2 at(drawn.log_close().x + c.dx, drawn.log_close().y);
        drawn.click(at);
        EXPECT_EQ(!drawn.alive(drawn.log), c.closes) << c.dx;
        // The button is 12 wide, so its square ends 6 from the centre: an offset of -5 closes and
        // -7.5 does not. A miss is still a click on the tab and has to show the pane.
        if (!c.closes) {
            EXPECT_EQ(drawn.tabs_of(drawn.log).active, drawn.tile_of(drawn.log)) << c.dx;
        }
    }
}

TEST(TileTreeUi, APressInAPaneBodyTakesInputAndItsTabShowsTheSelection) {
    TwoGroups drawn;
    const rp::World& world = drawn.world();
    // The right group takes the input first, so the next click has to move it and not merely set
    // it.
    drawn.click(ImVec2(300.0f, 100.0f));
    ASSERT_TRUE(world.has<ViewInputOwner>(drawn.entity_of(drawn.joint)));
    drawn.click(ImVec2(50.0f, 200.0f));
    EXPECT_TRUE(world.has<ViewInputOwner>(drawn.entity_of(drawn.viewport)));
    EXPECT_FALSE(world.has<ViewInputOwner>(drawn.entity_of(drawn.joint)));

    // A behaviour made only to ask for colours. It reads the state that the clicks above left
    // behind, so it has to come after them.
    EditorTileBehavior behavior(drawn.window, drawn.workspace.state, drawn.world(), EditorStyle{}, false);
    const TabColors owner = behavior.tab_colors(drawn.workspace.tree, drawn.tile_of(drawn.viewport), true);
    // The tab of the pane that owns the input is filled with the header colour, while the shown
    // tab of the other group must look different.
    EXPECT_EQ(owner.background, ImGui::GetColorU32(ImGuiCol_Header));
    EXPECT_EQ(owner.text, ImGui::GetColorU32(ImGuiCol_Text));
    const TabColors other = behavior.tab_colors(drawn.workspace.tree, drawn.tile_of(drawn.joint), true);
    EXPECT_NE(other.background, owner.background);
}

TEST(TileTreeUi, APaneWhoseEntityWasDespawnedLeavesTheTreeAndFreesItsTitle) {
    TwoGroups drawn;
    // Title and tile id are looked up before the despawn, because the next frame drops the state
    // that leads to them.
    const std::string title = drawn.workspace.tree.get(drawn.tile_of(drawn.joint))->pane()->title;
    const TileId pane = drawn.tile_of(drawn.joint);
    drawn.world().despawn(drawn.entity_of(drawn.joint));
    drawn.frame();
    EXPECT_FALSE(drawn.workspace.tree.contains(pane));
    // The two maps are cleaned up differently: the view's tile entry is erased, while its entity
    // entry stays and is only emptied, which is why the last check can use `at`.
    EXPECT_FALSE(drawn.workspace.state.view_tiles.contains(testing::id_of(drawn.joint)));
    EXPECT_EQ(drawn.workspace.state.titles.entries().at(title).holder, std::nullopt);
    EXPECT_FALSE(drawn.workspace.state.view_entities.at(testing::id_of(drawn.joint)).has_value());
    // The group's other tab now shows, and is drawn.
    EXPECT_EQ(drawn.tabs_of(drawn.dof).active, drawn.tile_of(drawn.dof));
    // The marker is checked after one more frame, the first that begins with the removed pane
    // already gone.
    drawn.frame();
    EXPECT_TRUE(drawn.world().has<ViewActive>(drawn.entity_of(drawn.dof)));
}

TEST(TileTreeUi, DraggingTheSeparatorBy100PointsMovesTheSharesAndThePanes) {
    TwoGroups drawn;
    const Rect left = drawn.rect_of(drawn.viewport);
    const Rect right = drawn.rect_of(drawn.joint);
    // The middle of the gap between the two panes. The rectangles are copies, so they still hold
    // the old positions after the drag.
    const float separator = (left.max_x + right.min_x) * 0.5f;
    drawn.drag(ImVec2(separator, 150.0f), ImVec2(separator + 100.0f, 150.0f));
    const Tile& root = *drawn.workspace.tree.get(*drawn.workspace.tree.root());
    const Linear& split = *root.linear();
    const float a = split.share(split.children[0]);
    const float b = split.share(split.children[1]);
    // Shares divide the width that is left after the separator's gap of 0.5.
    const float extent = testing::HeadlessGui::kWidth - 0.5f;
    // A share is relative to its siblings: with equal shares `a / (a + b)` is one half, and the
    // drag must raise it by exactly 100 points of the extent.
    EXPECT_NEAR(a / (a + b) * extent, (left.max_x - left.min_x) + 100.0f, 0.01f);
    EXPECT_NEAR(drawn.rect_of(drawn.viewport).max_x, left.max_x + 100.0f, 0.01f);
    EXPECT_NEAR(drawn.rect_of(drawn.joint).min_x, right.min_x + 100.0f, 0.01f);
    // Only the edges at the separator move, so the outer edge must stay where it was.
    EXPECT_EQ(drawn.rect_of(drawn.joint).max_x, right.max_x);
    // The press grabbed the separator, not the pane under its grab zone.
    EXPECT_FALSE(drawn.world().has<ViewInputOwner>(drawn.entity_of(drawn.viewport)));
    EXPECT_FALSE(drawn.world().has<ViewInputOwner>(drawn.entity_of(drawn.joint)));
}

TEST(TileTreeUi, ATabDroppedOnAnotherTabBarJoinsItAtTheDropIndex) {
    TwoGroups drawn;
    drawn.click(ImVec2(300.0f, kBar * 0.5f));
    const TileId joint = drawn.tile_of(drawn.joint);
    const Rect right = *drawn.workspace.tree.rect(drawn.group_of(drawn.joint));
    // 20 points into the right group's bar, on its first tab, Joint.
    const ImVec2 from(right.min_x + 20.0f, kBar * 0.5f);
    // Between the Viewport and Log tabs of the left group.
    drawn.drag(from, ImVec2(drawn.viewport_width() + 2.0f, kBar * 0.5f));
    const Tabs& left = drawn.tabs_of(drawn.viewport);
    // The drop point lies just past the end of the Viewport tab, which gives index 1, so Joint
    // lands between the two. It keeps its tile id through the move.
    EXPECT_EQ(left.children, (std::vector<TileId>{drawn.tile_of(drawn.viewport), joint, drawn.tile_of(drawn.log)}));
    EXPECT_EQ(left.active, joint);
    EXPECT_EQ(drawn.tabs_of(drawn.dof).children, std::vector<TileId>{drawn.tile_of(drawn.dof)});
}

TEST(TileTreeUi, ATabDroppedOnATilesRightSideSplitsItHorizontally) {
    TwoGroups drawn;
    const TileId log = drawn.tile_of(drawn.log);
    const Rect left = *drawn.workspace.tree.rect(drawn.group_of(drawn.viewport));
    // 10 points inside the group's right edge and well below its bar, so the drop means the right
    // side and not the tab list.
    drawn.drag(drawn.log_tab(), ImVec2(left.max_x - 10.0f, 150.0f));
    const Tile& root = *drawn.workspace.tree.get(*drawn.workspace.tree.root());
    ASSERT_NE(root.linear(), nullptr);
    EXPECT_EQ(root.linear()->dir, LinearDir::Horizontal);
    // The root already splits horizontally, so the new group goes in as a third child next to its
    // target and no split is nested in it.
    ASSERT_EQ(root.linear()->children.size(), 3u);
    EXPECT_EQ(root.linear()->children[0], drawn.group_of(drawn.viewport));
    EXPECT_EQ(drawn.group_of(drawn.log), root.linear()->children[1]);
    // The dropped pane does not stand bare in the split but gets a tab group of its own, with its
    // old tile id.
    EXPECT_EQ(drawn.tabs_of(drawn.log).children, std::vector<TileId>{log});
    EXPECT_EQ(drawn.tabs_of(drawn.viewport).children, std::vector<TileId>{drawn.tile_of(drawn.viewport)});
}

TEST(TileTreeUi, OfTwoViewportsEitherClosesUntilOneRemains) {
    const ViewerLayout first = testing::viewport_leaf();
    const ViewerLayout second = testing::viewport_leaf();
    DrawnWorkspace drawn(ViewerLayout::tabs({first, second}));
    // With two viewports open both can be closed, so the first tab includes the gap and the button
    // here, unlike in TwoGroups::viewport_width.
    const float first_width = ImGui::CalcTextSize("Viewport").x + 2 * kPadding + 4.0f + TileTreeUi::kCloseButtonSize;
    const ImVec2 second_tab(first_width + 10.0f, kBar * 0.5f);
    // Fetched before the click, since the state no longer leads to the entity once its pane has
    // closed.
    const rp::Entity closed = drawn.entity_of(second);
    drawn.click(second_tab, ImGuiMouseButton_Middle);
    EXPECT_FALSE(drawn.world().is_alive(closed));
    // The one left is the last viewport: no close button, middle clicks ignored.
    drawn.click(ImVec2(first_width - kPadding - 6.0f, kBar * 0.5f));
    drawn.click(ImVec2(10.0f, kBar * 0.5f), ImGuiMouseButton_Middle);
    EXPECT_TRUE(drawn.world().is_alive(drawn.entity_of(first)));
    EXPECT_EQ(drawn.workspace.tree.get(drawn.group_of(first))->tabs()->children.size(), 1u);
}

TEST(TileTreeUi, ClosingEveryTabLeavesAnEmptyWorkspaceThatStillDraws) {
    const ViewerLayout log = new_view<testing::LogView>();
    DrawnWorkspace drawn(ViewerLayout::tabs({log}));
    drawn.click(ImVec2(10.0f, kBar * 0.5f), ImGuiMouseButton_Middle);
    // Closing the last tab leaves no root at all, not an empty group as root.
    EXPECT_EQ(drawn.workspace.tree.root(), std::nullopt);
    // Clicking once more draws further frames without a root, which must neither fail nor create a
    // tile.
    drawn.click(ImVec2(10.0f, kBar * 0.5f));
    EXPECT_TRUE(drawn.workspace.tree.empty());
}

}  // namespace
}  // namespace tarquen_editor::workspace

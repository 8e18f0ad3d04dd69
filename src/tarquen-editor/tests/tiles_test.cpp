/*
 * Tests the tile tree as a data structure, without drawing it: simplification, layout into
 * rectangles, shares, moving, removing and lookup. Trees are built from the bottom up, since a
 * container takes the ids of its children, and most results are compared through the one-line
 * description. Moves and removals can leave empty groups or splits with one child behind, and it
 * takes a call to simplify to clear them away, so several tests check the tree both before and
 * after it. Rectangles belong to the last layout call and have to be computed again after a
 * change.
 */
#include "tile_description.hpp"
#include "test_support/heap_counter.hpp"

#include <tarquen_editor/workspace/tiles.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>

namespace tarquen_editor::workspace {
namespace {

// Panes differ only in title and id. The simplification cases can give every pane the id 1,
// because the description prints titles alone.
ViewInstance instance(std::string title, std::uint64_t id) {
    return ViewInstance{std::move(title), view::ViewIdentity("vorrik::joint"), view::ViewId(id)};
}

using testing::describe;

// `build` fills the given tree and returns the tile that becomes its root. The name ends up in the
// test's name, so GoogleTest wants it unique and made of letters, digits and underscores.
struct SimplifyCase {
    const char* name;
    std::function<TileId(Tiles&)> build;
    const char* expected;
};

class Simplify : public ::testing::TestWithParam<SimplifyCase> {};

TEST_P(Simplify, GivesTheSimplifiedTreeAndDropsWhatItNoLongerReaches) {
    Tiles tiles;
    tiles.set_root(GetParam().build(tiles));
    tiles.simplify();
    EXPECT_EQ(describe(tiles), GetParam().expected);
    // Every tile left is reachable: the description names each pane once and
    // each container once, so count both ways.
    std::size_t reachable = 0;
    // A std::function and not `auto`, so that the lambda can call itself through the captured
    // reference.
    std::function<void(TileId)> count = [&](TileId id) {
        ++reachable;
        for (const TileId child : tiles.get(id)->children()) count(child);
    };
    if (tiles.root()) count(*tiles.root());
    // A tile left behind without a parent makes the right side larger, and a tile reached by two
    // ways makes the left side larger.
    EXPECT_EQ(reachable, tiles.all().size());
}

TileId pane(Tiles& tiles, const char* title) { return tiles.insert_pane(instance(title, 1)); }
TileId tabs_of(Tiles& tiles, std::vector<TileId> children) { return tiles.insert_tabs(std::move(children)); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Simplify,
    ::testing::Values(
        SimplifyCase{"EmptyGroup",
                     [](Tiles& t) {
                         // Needs two steps: the empty group is dropped, which leaves the split
                         // with one child, and the split then gives way to that child.
                         return t.insert_linear(LinearDir::Horizontal, {tabs_of(t, {pane(t, "a")}), tabs_of(t, {})});
                     },
                     "Tabs[a]"},
        SimplifyCase{"EmptyRoot", [](Tiles& t) { return tabs_of(t, {}); }, ""},
        SimplifyCase{"SingleChildSplit",
                     [](Tiles& t) {
                         return t.insert_linear(LinearDir::Vertical,
                                                {t.insert_linear(LinearDir::Horizontal, {tabs_of(t, {pane(t, "a")}),
                                                                                         tabs_of(t, {pane(t, "b")})})});
                     },
                     "H[Tabs[a], Tabs[b]]"},
        SimplifyCase{"SingleChildGroupOfASplit",
                     [](Tiles& t) {
                         // A group whose only child is a split has nothing to switch between, so
                         // the split takes its place. A group around a single pane stays.
                         return tabs_of(t, {t.insert_linear(LinearDir::Vertical,
                                                            {tabs_of(t, {pane(t, "a")}), tabs_of(t, {pane(t, "b")})})});
                     },
                     "V[Tabs[a], Tabs[b]]"},
        SimplifyCase{"NestedSameDirection",
                     [](Tiles& t) {
                         const TileId inner = t.insert_linear(LinearDir::Horizontal,
                                                              {tabs_of(t, {pane(t, "b")}), tabs_of(t, {pane(t, "c")})});
                         const TileId outer = t.insert_linear(LinearDir::Horizontal, {tabs_of(t, {pane(t, "a")}), inner});
                         // The inner split has share 3 and its children have 2 and 1. Joining the
                         // outer split, they divide that 3 in proportion: b gets 3 x 2/3 = 2 and c
                         // gets 3 x 1/3 = 1, which the description leaves out.
                         t.get(outer)->linear()->shares[inner] = 3.0f;
                         t.get(inner)->linear()->shares[t.get(inner)->linear()->children[0]] = 2.0f;
                         return outer;
                     },
                     "H[Tabs[a], Tabs[b]@2, Tabs[c]]"},
        SimplifyCase{"NestedOtherDirectionStays",
                     [](Tiles& t) {
                         return t.insert_linear(
                             LinearDir::Horizontal,
                             {tabs_of(t, {pane(t, "a")}),
                              t.insert_linear(LinearDir::Vertical, {tabs_of(t, {pane(t, "b")}), tabs_of(t, {pane(t, "c")})})});
                     },
                     "H[Tabs[a], V[Tabs[b], Tabs[c]]]"},
        SimplifyCase{"BarePaneRoot", [](Tiles& t) { return pane(t, "a"); }, "Tabs[a]"},
        SimplifyCase{"BarePaneInSplit",
                     [](Tiles& t) {
                         // A pane standing directly in a split gets a tab group around it.
                         return t.insert_linear(LinearDir::Vertical, {pane(t, "a"), tabs_of(t, {pane(t, "b")})});
                     },
                     "V[Tabs[a], Tabs[b]]"},
        SimplifyCase{"GroupInsideGroup",
                     [](Tiles& t) {
                         const TileId b = pane(t, "b");
                         const TileId outer = tabs_of(t, {tabs_of(t, {pane(t, "a")}), b});
                         // Set explicitly, so the case also shows that the active tab survives
                         // when the inner group dissolves into the outer one.
                         t.get(outer)->tabs()->active = b;
                         return outer;
                     },
                     "Tabs[a, b*]"},
        SimplifyCase{"ReplacedChildJoinsItsParent",
                     [](Tiles& t) {
                         // The vertical split has one child and is replaced by it. That child is
                         // horizontal like its new parent, so it has to be joined in turn, and its
                         // share of 1 is halved between b and c.
                         const TileId lone = t.insert_linear(
                             LinearDir::Vertical, {t.insert_linear(LinearDir::Horizontal, {tabs_of(t, {pane(t, "b")}),
                                                                                           tabs_of(t, {pane(t, "c")})})});
                         return t.insert_linear(LinearDir::Horizontal, {tabs_of(t, {pane(t, "a")}), lone});
                     },
                     "H[Tabs[a], Tabs[b]@0.5, Tabs[c]@0.5]"},
        SimplifyCase{"StaleChildReference",
                     [](Tiles& t) {
                         const TileId gone = tabs_of(t, {pane(t, "b")});
                         const TileId split = t.insert_linear(LinearDir::Horizontal, {tabs_of(t, {pane(t, "a")}), gone});
                         t.remove(gone);
                         // Puts the id back after the tile was removed, so the split refers to a
                         // tile that no longer exists. Simplifying must drop the reference, and
                         // then the split with one child too.
                         t.get(split)->linear()->children.push_back(gone);
                         return split;
                     },
                     "Tabs[a]"},
        SimplifyCase{"GridCellsWrapped",
                     [](Tiles& t) {
                         // The empty cell does not show in the description, which lists occupied
                         // cells only.
                         return t.insert_grid({pane(t, "a"), std::nullopt, tabs_of(t, {pane(t, "b")})});
                     },
                     "Grid[Tabs[a], Tabs[b]]"}),
    [](const ::testing::TestParamInfo<SimplifyCase>& info) { return std::string(info.param.name); });

/// H[ A = Tabs[a], V[ B = Tabs[b], C = Tabs[c] ] ]
struct ThreeLevels {
    ThreeLevels() {
        a = tiles.insert_pane(instance("a", 1));
        b = tiles.insert_pane(instance("b", 2));
        c = tiles.insert_pane(instance("c", 3));
        A = tiles.insert_tabs({a});
        B = tiles.insert_tabs({b});
        C = tiles.insert_tabs({c});
        V = tiles.insert_linear(LinearDir::Vertical, {B, C});
        H = tiles.insert_linear(LinearDir::Horizontal, {A, V});
        tiles.set_root(H);
    }
    Tiles tiles;
    // Ids, not pointers, so they can be kept while the tree changes. Simplifying may drop a
    // container, and its id then leads nowhere.
    TileId a, b, c, A, B, C, V, H;
};

void expect_rect(const Tiles& tiles, TileId id, Rect expected) {
    const std::optional<Rect> got = tiles.rect(id);
    // Ends only this helper when it fails, before the empty optional is read. The calling test
    // goes on.
    ASSERT_TRUE(got.has_value()) << fmt::format("{}", id);
    EXPECT_FLOAT_EQ(got->min_x, expected.min_x) << fmt::format("{}", id);
    EXPECT_FLOAT_EQ(got->min_y, expected.min_y) << fmt::format("{}", id);
    EXPECT_FLOAT_EQ(got->max_x, expected.max_x) << fmt::format("{}", id);
    EXPECT_FLOAT_EQ(got->max_y, expected.max_y) << fmt::format("{}", id);
}

TEST(TileLayout, ThreeLevelsAtTwoWindowSizes) {
    ThreeLevels t;
    // The gap of 0.5 comes off before halving: (800 - 0.5) / 2 = 399.75, so the right column
    // starts at 400.25. The same sum gives 299.75 for the upper row. Panes start 28 lower than
    // their group, below its tab bar, so c begins at 300.25 + 28 = 328.25.
    t.tiles.layout(Rect{0, 0, 800, 600}, 0.5f, 28.0f);
    expect_rect(t.tiles, t.H, {0, 0, 800, 600});
    expect_rect(t.tiles, t.A, {0, 0, 399.75f, 600});
    expect_rect(t.tiles, t.a, {0, 28, 399.75f, 600});
    expect_rect(t.tiles, t.V, {400.25f, 0, 800, 600});
    expect_rect(t.tiles, t.B, {400.25f, 0, 800, 299.75f});
    expect_rect(t.tiles, t.b, {400.25f, 28, 800, 299.75f});
    expect_rect(t.tiles, t.C, {400.25f, 300.25f, 800, 600});
    expect_rect(t.tiles, t.c, {400.25f, 328.25f, 800, 600});

    // An area that does not start at zero: of the 500 points of height each row gets 249.75, so
    // the upper one ends at 30 + 249.75 = 279.75.
    t.tiles.layout(Rect{0, 30, 1000, 530}, 0.5f, 28.0f);
    expect_rect(t.tiles, t.a, {0, 58, 499.75f, 530});
    expect_rect(t.tiles, t.V, {500.25f, 30, 1000, 530});
    expect_rect(t.tiles, t.B, {500.25f, 30, 1000, 279.75f});
    expect_rect(t.tiles, t.c, {500.25f, 308.25f, 1000, 530});
}

TEST(TileLayout, HiddenTilesAndTabsBehindTheActiveOneGetNoRectangle) {
    ThreeLevels t;
    const TileId d = t.tiles.insert_pane(instance("d", 4));
    // The moved tab becomes the active one of its group, which puts b behind it.
    t.tiles.move_to_tabs(d, t.B, 0);
    t.tiles.set_visible(t.C, false);
    t.tiles.layout(Rect{0, 0, 800, 600}, 0.5f, 28.0f);
    EXPECT_FALSE(t.tiles.rect(t.C).has_value());
    EXPECT_FALSE(t.tiles.rect(t.c).has_value());
    EXPECT_FALSE(t.tiles.rect(t.b).has_value()) << "behind the active tab d";
    expect_rect(t.tiles, d, {400.25f, 28, 800, 600});
    // The hidden sibling leaves the whole column.
    expect_rect(t.tiles, t.B, {400.25f, 0, 800, 600});
}

TEST(TileLayout, AColumnWhosePanesAreAllHiddenTakesNoRoom) {
    ThreeLevels t;
    // Only the panes are hidden here, not their groups. A container with nothing visible in it
    // counts as hidden too, so B, C and V all lose their rectangles and A gets the width without a
    // gap.
    t.tiles.set_visible(t.b, false);
    t.tiles.set_visible(t.c, false);
    t.tiles.layout(Rect{0, 0, 800, 600}, 0.5f, 28.0f);
    EXPECT_FALSE(t.tiles.rect(t.V).has_value());
    EXPECT_FALSE(t.tiles.rect(t.B).has_value());
    expect_rect(t.tiles, t.A, {0, 0, 800, 600});
    // One pane shown again brings the column back with its share.
    t.tiles.set_visible(t.c, true);
    t.tiles.layout(Rect{0, 0, 800, 600}, 0.5f, 28.0f);
    expect_rect(t.tiles, t.A, {0, 0, 399.75f, 600});
    expect_rect(t.tiles, t.C, {400.25f, 0, 800, 600});
}

TEST(TileLayout, AGridFillsRowsOfEqualCells) {
    Tiles tiles;
    const TileId a = tiles.insert_tabs({});
    const TileId b = tiles.insert_tabs({});
    const TileId c = tiles.insert_tabs({});
    // The empty cell takes no place in the layout: b moves up into the second column and c starts
    // the second row.
    tiles.set_root(tiles.insert_grid({a, std::nullopt, b, c}));
    // Three cells make two columns and two rows. Less the gap of 1, (101 - 1) / 2 = 50 and (61 -
    // 1) / 2 = 30.
    tiles.layout(Rect{0, 0, 101, 61}, 1.0f, 28.0f);
    expect_rect(tiles, a, {0, 0, 50, 30});
    expect_rect(tiles, b, {51, 0, 101, 30});
    expect_rect(tiles, c, {0, 31, 50, 61});
}

TEST(TileLayout, AllocatesNothingOnceWarm) {
    ThreeLevels t;
    // Laying out once with C hidden and once with it shown lets the tree reach its full size
    // before the measurement starts.
    t.tiles.set_visible(t.C, false);
    t.tiles.layout(Rect{0, 0, 800, 600}, 0.5f, 28.0f);
    t.tiles.set_visible(t.C, true);
    t.tiles.layout(Rect{0, 0, 800, 600}, 0.5f, 28.0f);
    const std::size_t held = vorrik_utils::testing::heap::reset_peak();
    t.tiles.layout(Rect{0, 0, 1024, 700}, 0.5f, 28.0f);
    // If the third layout needed more heap memory than was held before it, the peak would lie
    // above that amount.
    EXPECT_EQ(vorrik_utils::testing::heap::peak(), held);
}

TEST(TileLayout, ShareChangesKeepTheSum) {
    ThreeLevels t;
    // Moves share from the second child to the first, so 1 and 1 become 1.5 and 0.5.
    t.tiles.move_share(t.H, 0, 0.5f);
    const Linear& split = *t.tiles.get(t.H)->linear();
    EXPECT_FLOAT_EQ(split.share(t.A), 1.5f);
    EXPECT_FLOAT_EQ(split.share(t.V), 0.5f);
    t.tiles.layout(Rect{0, 0, 800, 600}, 0.5f, 28.0f);
    // 799.5 x 1.5 / 2 = 599.625, and the neighbour starts one gap later at 600.125.
    expect_rect(t.tiles, t.A, {0, 0, 599.625f, 600});
    expect_rect(t.tiles, t.V, {600.125f, 0, 800, 600});

    // A has only 1.5 to give, so just that much moves and the sum stays 2.
    t.tiles.move_share(t.H, 0, -5.0f);
    EXPECT_FLOAT_EQ(split.share(t.A), 0.0f) << "no share goes below zero";
    EXPECT_FLOAT_EQ(split.share(t.V), 2.0f);

    // Dragging the separator 100 points right from equal shares.
    ThreeLevels dragged;
    // The drag is given in points, and turning points into shares takes the sizes of a layout, so
    // one has to run first.
    dragged.tiles.layout(Rect{0, 0, 800, 600}, 0.5f, 28.0f);
    dragged.tiles.drag_separator(dragged.H, 0, 100.0f, 0.5f);
    dragged.tiles.layout(Rect{0, 0, 800, 600}, 0.5f, 28.0f);
    expect_rect(dragged.tiles, dragged.A, {0, 0, 499.75f, 600});
    const Linear& moved = *dragged.tiles.get(dragged.H)->linear();
    EXPECT_FLOAT_EQ(moved.share(dragged.A) + moved.share(dragged.V), 2.0f);
}

TEST(TileTree, RemovingASubtreeRemovesEveryTileBelowIt) {
    ThreeLevels t;
    // Hidden before the removal, to see that a removed tile also leaves the set of invisible ones.
    t.tiles.set_visible(t.c, false);
    const std::vector<TileId> removed = t.tiles.remove(t.V);
    EXPECT_EQ(removed.size(), 5U);
    for (const TileId id : {t.V, t.B, t.C, t.b, t.c}) EXPECT_FALSE(t.tiles.contains(id));
    EXPECT_TRUE(t.tiles.invisible().empty());
    // Removing does not tidy up: the split stays with one child until simplify runs.
    EXPECT_EQ(describe(t.tiles), "H[Tabs[a]]");
    t.tiles.simplify();
    EXPECT_EQ(describe(t.tiles), "Tabs[a]");
    EXPECT_EQ(t.tiles.all().size(), 2U);
}

TEST(TileTree, DroppingATabMovesItIntoAGroupOrBesideATile) {
    ThreeLevels t;
    t.tiles.move_to_tabs(t.c, t.A, 0);
    // The star marks the moved tab as active in its new group, and the group it left stays behind
    // empty.
    EXPECT_EQ(describe(t.tiles), "H[Tabs[c*, a], V[Tabs[b], Tabs[]]]");
    // The index counts positions before the tab is taken out: in [c, a] index 2 means after a,
    // although only one tab is left when c goes back in.
    t.tiles.move_to_tabs(t.c, t.A, 2);
    EXPECT_EQ(describe(t.tiles), "H[Tabs[a, c*], V[Tabs[b], Tabs[]]]") << "moving right within its group";
    // Moving a group into itself, or an ancestor into its descendant, would close a loop in the
    // tree. Both calls must leave it unchanged.
    t.tiles.move_to_tabs(t.A, t.A, 0);
    t.tiles.move_to_tabs(t.H, t.A, 0);
    EXPECT_EQ(describe(t.tiles), "H[Tabs[a, c*], V[Tabs[b], Tabs[]]]") << "a group never goes inside itself";
    t.tiles.simplify();
    EXPECT_EQ(describe(t.tiles), "H[Tabs[a, c*], Tabs[b]]");

    // B sits in a horizontal split, so placing c on top of it needs a new vertical split in B's
    // position.
    t.tiles.move_beside(t.c, t.B, Side::Top);
    t.tiles.simplify();
    EXPECT_EQ(describe(t.tiles), "H[Tabs[a], V[Tabs[c], Tabs[b]]]");
    // The first simplification replaced V by B; the column is new.
    t.tiles.move_beside(t.a, *t.tiles.parent_of(t.B), Side::Right);
    // The column's share of 1 is split between it and the new neighbour, 0.5 each. The group that
    // a left is empty and goes, and its share is not handed out, so the halves remain.
    t.tiles.simplify();
    EXPECT_EQ(describe(t.tiles), "H[V[Tabs[c], Tabs[b]]@0.5, Tabs[a]@0.5]") << "the split's own direction halves the share";
}

TEST(TileTree, MakeActiveShowsTheWayDownToTheTile) {
    Tiles tiles;
    const TileId x = tiles.insert_pane(instance("x", 1));
    const TileId y = tiles.insert_pane(instance("y", 2));
    const TileId z = tiles.insert_pane(instance("z", 3));
    // x is the second tab here and its split the second tab of the outer group, so neither is
    // shown merely by being first.
    const TileId inner = tiles.insert_tabs({z, x});
    const TileId outer = tiles.insert_tabs({y, tiles.insert_linear(LinearDir::Horizontal, {inner})});
    tiles.set_root(outer);
    // Activating works on each group on the way up: x in the inner group, and the split that
    // contains it in the outer one.
    tiles.make_active(x);
    EXPECT_EQ(describe(tiles), "Tabs[y, H[Tabs[z, x*]]*]");
}

TEST(TileTree, FirstViewIsDepthFirstAndGridsGoByOccupiedCells) {
    ThreeLevels t;
    EXPECT_EQ(first_view_in_tile(t.tiles, t.H), view::ViewId(1));
    EXPECT_EQ(first_view_in_tile(t.tiles, t.V), view::ViewId(2));
    EXPECT_EQ(first_view_instance_in_tile(t.tiles, t.C)->title, "c");
    // The search has to pass an empty cell and a group without panes before it reaches c, whose
    // view id is 3.
    const TileId grid = t.tiles.insert_grid({std::nullopt, t.tiles.insert_tabs({}), t.C});
    EXPECT_EQ(first_view_in_tile(t.tiles, grid), view::ViewId(3));
    // An id that is not in the tree gives an empty result and no failure.
    EXPECT_FALSE(first_view_in_tile(t.tiles, TileId{999}).has_value());
    EXPECT_EQ(fmt::format("{}", t.H), fmt::format("Tile({})", t.H.value));
}

}  // namespace
}  // namespace tarquen_editor::workspace

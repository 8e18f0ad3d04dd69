/*
 * Checks the grid that drops one axis, lays cells over the other two and reports boxes that share
 * a cell. The solve helper builds a grid from a list of boxes and then walks its pairs; the build
 * has to come first, and the tests read the resulting layout from the same GridInfo afterwards.
 * One grid may be built again with other boxes. The cases cover the choice of axes and cell
 * counts, the order and uniqueness of pairs, coordinates far outside the grid, sparse and crowded
 * layouts, and bounds that are not finite.
 */
#include "rararerud_broadphase/broad_phase/error.hpp"
#include "rararerud_broadphase/spatial_acc/grid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

using rararerud_broadphase::broad_phase::Aabb3;
using rararerud_broadphase::spatial_acc::grid::GridInfo;

using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

/// Grids `boxes` (ids = positions) and returns the reported pairs.
Pairs solve(GridInfo& grid, const std::vector<Aabb3>& boxes) {
    std::vector<std::uint64_t> ids(boxes.size());
    for (std::uint64_t i = 0; i < ids.size(); ++i) ids[i] = i;
    Pairs pairs;
    // With no second set, the ids of the first are paired among themselves.
    const std::vector<std::uint64_t>* no_second_set = nullptr;
    rararerud_broadphase::spatial_acc::grid::grid_build(
        grid, ids, no_second_set, [&](std::uint64_t id) { return std::optional<Aabb3>(boxes[id]); });
    grid.for_each_pair([&](const auto& a, const auto& b) { pairs.emplace_back(a.id, b.id); });
    return pairs;
}

// Centred on z = 0 with the same depth for equal sizes, so in a spread-out scene z has the
// smallest extent and is the axis dropped.
Aabb3 cube(float x, float y, float half = 0.01f) { return {{x - half, y - half, -half}, {x + half, y + half, half}}; }

TEST(Grid, CellCountsFollowTheIdCountAndAspect) {
    struct Case {
        std::size_t ids;
        float width, height;
        std::uint64_t cells_u, cells_v;
    };
    // A thousand ids over 4 by 1 give 100 cells, 20 by 5, each about 0.2 square. The two small
    // counts both end at 2 by 2.
    for (const Case& c : {Case{1000, 4, 1, 20, 5}, Case{25, 1, 1, 2, 2}, Case{1, 1, 1, 2, 2}}) {
        std::vector<Aabb3> boxes;
        for (std::size_t i = 0; i < c.ids; ++i) {
            // The lower limit of 1 avoids dividing zero by zero when there is a single id.
            const float t = static_cast<float>(i) / static_cast<float>(std::max<std::size_t>(1, c.ids - 1));
            boxes.push_back(cube(c.width * t, c.height * std::fmod(7.0f * t, 1.0f)));
        }
        boxes.front() = cube(0, 0);
        // Pins the overall extent to roughly width by height. With one id the front and back are
        // the same element, so this assignment must come second or only the tiny cube would
        // remain.
        boxes.back() = {{0, 0, -0.01f}, {c.width, c.height, 0.01f}};
        GridInfo grid;
        solve(grid, boxes);
        EXPECT_EQ(grid.dropped_axis(), 2u);
        EXPECT_EQ(grid.cells_u(), c.cells_u) << c.ids;
        EXPECT_EQ(grid.cells_v(), c.cells_v) << c.ids;
    }
}

TEST(Grid, FlatExtentIsDroppedAndNarrowExtentWidened) {
    GridInfo grid;
    solve(grid, {{{0, 0, 0}, {1, 0, 2}}, {{0.5f, 0, 0.5f}, {0.6f, 0, 0.6f}}});
    EXPECT_EQ(grid.dropped_axis(), 1u);
    // Extents are taken over all boxes: the second one raises y from 0.0001 to 1, which ties with
    // x while z is 2, and x is the one dropped.
    solve(grid, {{{0, 0, 0}, {1, 0.0001f, 2}}, {{0, 0, 0}, {1, 1, 1}}});
    EXPECT_EQ(grid.kept_axes(), (std::pair<int, int>{1, 2}));  // x has the smallest extent
    // Dropping x leaves y and z. The z extent of 0.0002 is widened, so its cells together cover
    // 0.001.
    solve(grid, {{{0, 0, 0}, {0.0002f, 1, 0.0002f}}});
    EXPECT_EQ(grid.dropped_axis(), 0u);
    EXPECT_FLOAT_EQ(grid.cell_size().y() * static_cast<float>(grid.cells_v()), 0.001f);
}

TEST(Grid, PairsSharingCellsAreReportedOnceAndBorderTouchesNever) {
    GridInfo grid;
    // Two large overlapping boxes share all four cells; two small boxes meet
    // exactly on the cell border x = 1.
    const std::vector<Aabb3> boxes = {{{0, 0, 0}, {2, 2, 0.1f}},
                                      {{0.1f, 0.1f, 0}, {1.9f, 1.9f, 0.1f}},
                                      {{0.8f, 1.5f, 0}, {1.0f, 1.6f, 0.1f}},
                                      {{1.0f, 1.5f, 0}, {1.2f, 1.6f, 0.1f}}};
    // Box 2 ends at x = 1 and stays in the left column, while box 3 starts there in the right one,
    // so {2, 3} is absent. Boxes 0 and 1 meet in four cells yet appear once.
    Pairs pairs = solve(grid, boxes);
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(pairs, (Pairs{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}}));
}

TEST(Grid, OverlappingPairsAreTheSharedCellPairsWhoseBoxesOverlapInWalkOrder) {
    // Boxes of many sizes, some spanning several cells, crowded enough that
    // cells hold more members than one block of box tests.
    std::vector<Aabb3> boxes;
    std::uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // Keeps the top 24 bits, which a float holds exactly, giving values from 0 up to but not
        // including 1.
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 300; ++i) {
        const Eigen::Vector3f at(4 * next(), 4 * next(), next());
        const Eigen::Vector3f half = Eigen::Vector3f(next(), next(), next()) * (i % 10 == 0 ? 0.6f : 0.15f);
        boxes.push_back({at - half, at + half});
    }
    std::vector<std::uint64_t> first, second;
    // Every third id goes to the second set, so ids no longer match positions within a set and the
    // box lookup has to go by id.
    for (std::uint64_t i = 0; i < boxes.size(); ++i) (i % 3 == 0 ? second : first).push_back(i);
    const auto box_of = [&](std::uint64_t id) { return std::optional<Aabb3>(boxes[id]); };
    using rararerud_broadphase::spatial_acc::grid::GridMember;
    for (const bool with_second : {false, true}) {
        GridInfo grid;
        ASSERT_TRUE(rararerud_broadphase::spatial_acc::grid::grid_build(grid, first, with_second ? &second : nullptr,
                                                                        box_of));
        Pairs expected, overlapping;
        // The plain walk filtered by the overlap test is the reference. Neither list is sorted, so
        // the batched walk must also keep the order.
        grid.for_each_pair([&](const GridMember& a, const GridMember& b) {
            if (rararerud_broadphase::broad_phase::overlaps(a.box, b.box)) expected.emplace_back(a.id, b.id);
        });
        grid.for_each_overlapping_pair(
            [&](const GridMember& a, const GridMember& b) { overlapping.emplace_back(a.id, b.id); });
        // Guards against two empty lists passing as equal.
        EXPECT_GT(expected.size(), 50u);
        EXPECT_EQ(overlapping, expected) << with_second;
    }
}

TEST(Grid, CellConversionsSaturate) {
    GridInfo grid;
    // One box gives 2 by 2 cells of half a unit, the size behind the figures below.
    solve(grid, {{{0, 0, 0}, {1, 1, 0}}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto r_nan = grid.calc_cell_coords_bounds({{nan, nan, nan}, {nan, nan, nan}});
    EXPECT_EQ(r_nan.first_u, 0u);
    EXPECT_EQ(r_nan.last_u, 0u);
    // The first cell is capped at the largest signed 64-bit value and not at the grid's edge,
    // while the last is clipped to the grid. First then exceeds last, which marks the range as
    // empty.
    const auto far = grid.calc_cell_coords_bounds({{1e30f, 1e30f, 0}, {2e30f, 2e30f, 0}});
    EXPECT_TRUE(far.empty());
    EXPECT_EQ(far.first_u, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    const auto all = grid.calc_cell_coords_bounds({{-1e30f, -1e30f, 0}, {1e30f, 1e30f, 0}});
    EXPECT_EQ(all.first_u, 0u);
    EXPECT_EQ(all.last_u, grid.cells_u() - 1);
    // Cells of half a unit: just below and at 2³¹ cells out, exact either way.
    for (const float x : {0x1p30f - 128.0f, 0x1p30f, 0x1p31f}) {
        const auto beyond = grid.calc_cell_coords_bounds({{x, 0.25f, 0}, {x, 0.25f, 0}});
        EXPECT_TRUE(beyond.empty());
        EXPECT_EQ(beyond.first_u, static_cast<std::uint64_t>(2.0 * double(x))) << x;
        EXPECT_EQ(beyond.last_u, grid.cells_u() - 1) << x;
        EXPECT_EQ(beyond.first_v, 0u) << x;
    }
}

TEST(Grid, ASparseGridFindsEveryCellOfAnIdSpanningThousands) {
    // 1000 by 0.001 with four ids: 1000 by 2 cells, far more than the ids,
    // so cells are hashed; the long box enters all 2000 of them.
    GridInfo grid;
    const Pairs pairs = solve(grid, {{{0, 0, 0}, {1000, 0.001f, 0}},
                                     {{1, 0, 0}, {1.5f, 0.0004f, 0}},
                                     {{998.5f, 0.0006f, 0}, {999, 0.001f, 0}},
                                     {{500.2f, 0, 0}, {500.7f, 0.001f, 0}}});
    ASSERT_EQ(grid.cells_u(), 1000u);
    ASSERT_EQ(grid.cells_v(), 2u);
    EXPECT_EQ(grid.occupied_cells().size(), 2000u);
    for (std::uint64_t u = 0; u < grid.cells_u(); ++u) {
        for (std::uint64_t v = 0; v < grid.cells_v(); ++v) {
            const auto* cell = grid.find_cell(u, v);
            ASSERT_NE(cell, nullptr) << u << " " << v;
            // With two rows, u * 2 + v is unique per cell, so this proves the lookup returned the
            // cell asked for and not another one.
            EXPECT_EQ(cell->u * 2 + cell->v, u * 2 + v);
        }
    }
    // Left unsorted on purpose: the walk goes by column, and boxes 1, 3 and 2 lie in columns 1,
    // 500 and 998.
    EXPECT_EQ(pairs, (Pairs{{0, 1}, {0, 3}, {0, 2}}));
}

TEST(Grid, NonFiniteBoundsAreAnError) {
    GridInfo grid;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Aabb3& bad : {Aabb3{{0, 0, 0}, {inf, 1, 1}}, Aabb3{{nan, 0, 0}, {1, 1, 1}}}) {
        EXPECT_THROW(solve(grid, {cube(0, 0), bad}), rararerud_broadphase::BroadPhaseError);
    }
}

TEST(Grid, BoxesPiledOnASpotSmallerThanThemStayLinearInMemoryAndKeepEveryPair) {
    // 3000 boxes of one size over a spot a tenth of their size: the layout
    // for 3000 ids (300 cells) would put every box in every cell.
    std::vector<Aabb3> boxes;
    for (int i = 0; i < 3000; ++i) {
        const float d = 0.01f * static_cast<float>(i % 11) / 10.0f;
        // Centres differ by at most 0.01 on an axis while boxes are 0.1 wide, so all 3000 overlap
        // one another and 4,498,500 pairs are due.
        boxes.push_back(cube(d, 0.005f - d / 2, 0.05f));
    }
    GridInfo grid;
    Pairs pairs = solve(grid, boxes);
    std::size_t members = 0;
    for (const auto& cell : grid.occupied_cells()) members += cell.count_a;
    EXPECT_LE(members, GridInfo::kMaxStagedPerId * boxes.size() + GridInfo::kStagedSlack);
    ASSERT_EQ(pairs.size(), boxes.size() * (boxes.size() - 1) / 2) << "every pair once";
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(std::adjacent_find(pairs.begin(), pairs.end()), pairs.end());

    // A spread scene keeps the layout its id count gives.
    std::vector<Aabb3> spread;
    for (int i = 0; i < 3000; ++i) spread.push_back(cube(static_cast<float>(i % 60), static_cast<float>(i / 60)));
    // Building again on the grid used for the pile shows that its coarser layout does not carry
    // over.
    solve(grid, spread);
    EXPECT_EQ(grid.cells_u() * grid.cells_v(), 300u);
}

}  // namespace

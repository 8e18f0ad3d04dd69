/*
 * Checks the arithmetic that links grid coordinates, Morton codes, keys and boxes in space. A key
 * is a prefix of three bits per level plus a depth, and the finest level in use decides how many
 * codes and grid cells it covers. The tests go from codes to keys, then to grid boxes and code
 * ranges, and finally to points and bounds in floating point. Invalid keys and depths are matched
 * by exact message, while points that have no cell give an empty optional.
 */
#include "morton_octree/bound.hpp"
#include "morton_octree/error.hpp"
#include "morton_octree/key.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using morton_octree::bound::Aabb3;
using morton_octree::error::MortonOctreeError;
using namespace morton_octree::key;
using morton_octree::bound::leaf_bound;
using morton_octree::bound::point_to_morton_code;
using morton_octree::bound::validate_root_bound;

template <class Call>
std::string error_text(Call&& call) {
    try {
        call();
    } catch (const MortonOctreeError& e) {
        return e.what();
    }
    return "no error";
}

TEST(MortonKey, CodesInterleaveXYZFromTheTopLevel) {
    EXPECT_EQ(morton_code_from_grid(1, 0, 0, 1), 4u);
    EXPECT_EQ(morton_code_from_grid(0, 1, 0, 1), 2u);
    EXPECT_EQ(morton_code_from_grid(0, 0, 1, 1), 1u);
    // x = 0b10, y = 0b01, z = 0b11: top level (1,0,1) = 5, bottom level (0,1,1) = 3.
    EXPECT_EQ(morton_code_from_grid(2, 1, 3, 2), 5u * 8 + 3);
}

TEST(MortonKey, GridCoordinatesRoundTripAtEveryDepth) {
    for (std::uint8_t depth : {0, 1, 5, 21}) {
        // The highest coordinate at this depth: 0 at depth 0, where the three samples coincide,
        // and 2097151 at depth 21, the deepest level allowed.
        const std::uint32_t last = (std::uint32_t{1} << depth) - 1;
        for (const std::array<std::uint32_t, 3> coord :
             {std::array<std::uint32_t, 3>{0, 0, 0}, {last, 0, last / 2}, {last, last, last}}) {
            const MortonKey key = key_from_grid_coord(coord, depth, 21);
            EXPECT_EQ(key.depth, depth);
            EXPECT_EQ(grid_coord_from_key(key, 21), coord);
        }
    }
}

TEST(MortonKey, GridBoxIsTheCellAtTheFinestLevel) {
    // With finest level 3, a depth-1 cell is 2^(3-1) = 4 grid cells wide, so coordinate 1 spans 4
    // to 8. Its prefix is 5 and it covers 8^2 = 64 codes, from 320 up to but not including 384.
    const MortonKey key = key_from_grid_coord({1, 0, 1}, 1, 3);
    EXPECT_EQ(grid_aabb(key, 3), (GridAabb{{4, 0, 4}, {8, 4, 8}}));
    EXPECT_EQ(range_start(key, 3), 5u * 64);
    EXPECT_EQ(range_end(key, 3), 6u * 64);
    EXPECT_EQ(key.child(7), (MortonKey{5 * 8 + 7, 2}));
}

TEST(MortonKey, ErrorsCarryTheirFixedTexts) {
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string text;
    };
    // Each row breaks one limit. In "coordinate", y = 4 needs three bits where depth 2 has two,
    // and the message prints that coordinate as the prefix. The "child depth" row gives no finest
    // level, so the general limit of 21 applies.
    const Case cases[] = {
        {"code depth", [] { morton_code_from_grid(0, 0, 0, 22); }, "Morton octree max depth 22 exceeds 21"},
        {"coordinate", [] { morton_code_from_grid(1, 4, 2, 2); }, "Morton prefix 0b100 does not fit depth 2"},
        {"max depth", [] { validate(MortonKey{0, 0}, 30); }, "Morton octree max depth 30 exceeds 21"},
        {"depth", [] { validate(MortonKey{0, 4}, 3); }, "Morton key depth 4 exceeds max depth 3"},
        {"prefix", [] { validate(MortonKey{8, 1}, 3); }, "Morton prefix 0b1000 does not fit depth 1"},
        {"root prefix", [] { grid_aabb(MortonKey{1, 0}, 3); }, "Morton prefix 0b1 does not fit depth 0"},
        {"octant", [] { MortonKey{}.child(8); }, "Morton child octant must be in 0..8, got 8"},
        {"child depth", [] { MortonKey{0, 21}.child(0); }, "Morton key depth 22 exceeds max depth 21"},
        {"root bound", [] { validate_root_bound(Aabb3{{0, 0, 0}, {1, 0, 1}}); },
         "Morton octree root bound is degenerate"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_text(c.call), c.text) << c.name;
}

TEST(MortonKey, PointsMapToCellsWithTheUpperFacesInTheLastCell) {
    const Aabb3 root{{-1, -1, -1}, {1, 1, 1}};
    // Depth 2 has four cells of width 0.5 per axis. The upper corner would compute to cell 4 and
    // belongs to cell 3 instead; below, 0.6 gives 1.6 / 0.5 = 3.2, so cell 3.
    EXPECT_EQ(point_to_morton_code(root, 2, {1, 1, 1}), morton_code_from_grid(3, 3, 3, 2));
    EXPECT_EQ(point_to_morton_code(root, 2, {-1, -1, -1}), 0u);
    EXPECT_EQ(point_to_morton_code(root, 2, {0.6f, -0.4f, 0.0f}), morton_code_from_grid(3, 1, 2, 2));
    // The next float above the upper face is already outside. NaN and a depth beyond 21 also give
    // no code here, whereas morton_code_from_grid throws for such a depth.
    EXPECT_EQ(point_to_morton_code(root, 2, {std::nextafter(1.0f, 2.0f), 0, 0}), std::nullopt);
    EXPECT_EQ(point_to_morton_code(root, 2, {std::numeric_limits<float>::quiet_NaN(), 0, 0}), std::nullopt);
    EXPECT_EQ(point_to_morton_code(root, 22, {0, 0, 0}), std::nullopt);
}

TEST(MortonKey, LeafBoundsDivideTheRootBox) {
    const Aabb3 root{{0, -2, 4}, {4, 2, 8}};
    // The cell size follows from the key's depth 2, not from the finest level 5: 4 / 2^2 = 1 per
    // axis. These values are exact in float, so comparing with equality is sound.
    const Aabb3 leaf = leaf_bound(root, 5, key_from_grid_coord({3, 0, 1}, 2, 5));
    EXPECT_EQ(leaf.min, Eigen::Vector3f(3, -2, 5));
    EXPECT_EQ(leaf.max, Eigen::Vector3f(4, -1, 6));
    EXPECT_EQ(error_text([&] { leaf_bound(Aabb3{{0, 0, 0}, {1, 1, 0}}, 5, MortonKey{}); }),
              "Morton octree root bound is degenerate");
}

}  // namespace

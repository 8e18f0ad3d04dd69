/*
 * Builds octrees from leaf lists and checks validation, ordering and lookup by Morton code. A
 * valid set must tile the code domain from 0 to 8^max_depth without gaps or overlaps, in whatever
 * order the leaves arrive. Lookups return the leaf whose half-open range holds the code, or
 * nothing beyond the domain. The helpers make a complete first level, which the tests then
 * reorder, refine or damage; the last test compares lookup with a linear scan over the whole
 * domain.
 */
#include "morton_octree/error.hpp"
#include "morton_octree/octree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using morton_octree::MortonLeaf;
using morton_octree::bound::Aabb3;
using morton_octree::error::MortonOctreeError;
using morton_octree::key::MortonKey;
using Octree = morton_octree::octree::MortonOctree<int>;
using Leaves = std::vector<MortonLeaf<int>>;

const Aabb3 kUnit{{0, 0, 0}, {1, 1, 1}};

// The eight children of the root, data = octant.
Leaves first_level() {
    Leaves leaves;
    for (int octant = 0; octant < 8; ++octant) leaves.push_back({octant, MortonKey{std::uint64_t(octant), 1}});
    return leaves;
}

// Takes the list by value, so the caller's leaves stay intact. The index must be below the list's
// size, since erasing at the end is undefined.
Leaves without(Leaves leaves, std::size_t index) {
    leaves.erase(leaves.begin() + static_cast<std::ptrdiff_t>(index));
    return leaves;
}

std::string from_leaves_error(const Aabb3& bound, std::uint8_t max_depth, Leaves leaves) {
    try {
        Octree::from_leaves(bound, max_depth, std::move(leaves));
    } catch (const MortonOctreeError& e) {
        return e.what();
    }
    return "no error";
}

TEST(MortonOctree, ASingleRootLeafIsValidAtAnyDepth) {
    // At depth 0 the domain is the single code 0; at depth 6 it has 8^6 = 262144 codes. The root
    // leaf covers either one alone, and the largest 64-bit value lies outside both.
    for (std::uint8_t depth : {0, 6}) {
        const Octree octree = Octree::from_leaves(kUnit, depth, {{7, MortonKey{0, 0}}});
        ASSERT_NE(octree.find_leaf(0), nullptr);
        EXPECT_EQ(octree.find_leaf(0)->data, 7);
        EXPECT_EQ(octree.find_leaf(~std::uint64_t{0}), nullptr);
    }
}

TEST(MortonOctree, LeavesAreSortedAndFoundByCode) {
    Leaves leaves = first_level();
    std::reverse(leaves.begin(), leaves.end());
    // Octant 2 split one level further.
    leaves.erase(leaves.begin() + 5);
    // After the reversal octant 2 sat at index 5 and was erased. Its children have prefixes 16 to
    // 23 and data 20 to 27, and go in at the end, so the input is out of order and totals 7 + 8 =
    // 15 leaves.
    for (int octant = 0; octant < 8; ++octant) leaves.push_back({20 + octant, MortonKey{2u * 8 + octant, 2}});
    const Octree octree = Octree::from_leaves(kUnit, 2, std::move(leaves));
    ASSERT_EQ(octree.leaves().size(), 15u);
    for (std::size_t i = 1; i < octree.leaves().size(); ++i) {
        EXPECT_LT(morton_octree::key::range_start(octree.leaves()[i - 1].key, 2),
                  morton_octree::key::range_start(octree.leaves()[i].key, 2));
    }
    EXPECT_EQ(octree.find_leaf(0)->data, 0);
    // Code 19 is the fourth child of octant 2, hence data 23. At depth 2 octant 7 covers codes 56
    // to 63, so 64 is the first code past the domain.
    EXPECT_EQ(octree.find_leaf(2 * 8 + 3)->data, 23);
    EXPECT_EQ(octree.find_leaf(63)->data, 7);
    EXPECT_EQ(octree.find_leaf(64), nullptr);
}

TEST(MortonOctree, InvalidLeafSetsAreRefusedWithTheirTexts) {
    Leaves duplicate = first_level();
    // A second leaf with key 3 makes two ranges from 3 to 4, so after sorting the next start, 3,
    // lies before the previous end, 4.
    duplicate.insert(duplicate.begin() + 3, {9, MortonKey{3, 1}});
    struct Case {
        const char* name;
        Aabb3 bound;
        std::uint8_t max_depth;
        Leaves leaves;
        std::string text;
    };
    // The first two rows pass a complete leaf set, leaving the bound or depth as the sole fault.
    // In "last missing" the finest level is 3, so each first-level leaf spans 64 codes: seven end
    // at 448 and the domain at 512.
    const Case cases[] = {
        {"flat bound", Aabb3{{0, 0, 0}, {1, 1, 0}}, 1, first_level(), "Morton octree root bound is degenerate"},
        {"deep", kUnit, 22, first_level(), "Morton octree max depth 22 exceeds 21"},
        {"empty", kUnit, 1, {}, "Morton octree must contain at least one leaf"},
        {"key depth", kUnit, 1, {{0, MortonKey{0, 2}}}, "Morton key depth 2 exceeds max depth 1"},
        {"key prefix", kUnit, 1, {{0, MortonKey{8, 1}}}, "Morton prefix 0b1000 does not fit depth 1"},
        {"duplicate", kUnit, 1, duplicate, "Morton leaf ranges overlap: previous end 4, next start 3"},
        {"first missing", kUnit, 1, without(first_level(), 0), "first Morton leaf range starts at 1, expected 0"},
        {"middle missing", kUnit, 1, without(first_level(), 4),
         "Morton leaf ranges have a gap: previous end 4, next start 5"},
        {"last missing", kUnit, 3, without(first_level(), 7),
         "last Morton leaf range ends at 448, expected full domain end 512"},
    };
    for (const Case& c : cases) EXPECT_EQ(from_leaves_error(c.bound, c.max_depth, c.leaves), c.text) << c.name;
}

// Octant 0 split to depth 4 along one corner, so some coarse cells hold many
// leaves and others one: every code must find the leaf whose range holds it.
TEST(MortonOctree, EveryCodeFindsTheLeafWhoseRangeHoldsIt) {
    constexpr std::uint8_t kDepth = 4;
    Leaves leaves;
    for (std::uint8_t depth = 1; depth <= kDepth; ++depth) {
        // Below the deepest level octant 0 is left out because the next level fills it; the last
        // level keeps all eight. A prefix under 8 at any depth lies in the corner at code 0. This
        // gives 3 * 7 + 8 = 29 leaves, spanning from 512 codes down to 1.
        for (int octant = depth == kDepth ? 0 : 1; octant < 8; ++octant) {
            leaves.push_back({0, MortonKey{std::uint64_t(octant), depth}});
        }
    }
    for (std::size_t i = 0; i < leaves.size(); ++i) leaves[i].data = static_cast<int>(i);
    // Passes a copy, as the size of the list is still needed below. The coarse leaves come first
    // although they have the highest codes, so the constructor has to sort them.
    const Octree octree = Octree::from_leaves(kUnit, kDepth, leaves);
    ASSERT_EQ(octree.range_starts().size(), leaves.size());
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        // The start array runs parallel to the sorted leaves: entry i must be the first code of
        // leaf i, or an index found in one would name the wrong leaf in the other.
        EXPECT_EQ(octree.range_starts()[i], morton_octree::key::range_start(octree.leaves()[i].key, kDepth));
    }
    const std::uint64_t domain_end = std::uint64_t{1} << (3 * kDepth);
    for (std::uint64_t code = 0; code < domain_end; ++code) {
        // The end is exclusive, so a code on the border of two leaves belongs to the later one
        // alone. The scan below thus has exactly one match to compare with for each of the 8^4 =
        // 4096 codes.
        const auto holds = [&](const MortonLeaf<int>& leaf) {
            return morton_octree::key::range_start(leaf.key, kDepth) <= code &&
                   code < morton_octree::key::range_end(leaf.key, kDepth);
        };
        const auto expected = std::find_if(octree.leaves().begin(), octree.leaves().end(), holds);
        ASSERT_EQ(octree.find_leaf_index(code), std::size_t(expected - octree.leaves().begin())) << code;
    }
    // The first code past the end, its successor and the largest 64-bit value must all be refused,
    // rather than fall to the last leaf, whose start lies below them.
    for (const std::uint64_t code : {domain_end, domain_end + 1, ~std::uint64_t{0}}) {
        EXPECT_EQ(octree.find_leaf_index(code), std::nullopt) << code;
        EXPECT_EQ(octree.find_leaf(code), nullptr) << code;
    }
}

}  // namespace

/*
 * Grows small octrees by splitting leaves and checks the resulting leaf order, keys, data and
 * error texts. The tests start from a tree with one root leaf and address leaves by index, and
 * since a split puts eight leaves where one was, each later index depends on the splits before it.
 * Balancing is checked against a brute-force neighbour search, and by handing its leaves to the
 * octree's own validation. Failure tests check that the builder keeps its leaves and that callback
 * exceptions reach the caller.
 */
#include "morton_octree/builder.hpp"
#include "morton_octree/error.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

using morton_octree::MortonLeaf;
using morton_octree::builder::is_face_neighbor;
using morton_octree::error::MortonOctreeError;
using morton_octree::key::grid_aabb;
using morton_octree::key::MortonKey;
using Builder = morton_octree::builder::MortonOctreeBuilder<int>;

// Leaf data is the leaf's depth.
Builder root_builder(std::uint8_t max_depth) {
    return Builder{{MortonLeaf<int>{0, MortonKey{0, 0}}}, {{0, 0, 0}, {1, 1, 1}}, max_depth};
}

// The callback gets the key of the child being made, not of the split leaf, so splitting the root
// stores 1 in its children. The signature also lets this function serve as the splitter for
// balancing.
std::array<std::size_t, 8> split_by_depth(Builder& builder, std::size_t index) {
    return builder.split_leaf_with(index, [](const MortonKey& key) { return int(key.depth); });
}

// Only MortonOctreeError is turned into text; another exception type escapes and fails the test. A
// call that does not throw gives "no error", which matches none of the expected messages.
std::string error_text(const std::function<void()>& call) {
    try {
        call();
    } catch (const MortonOctreeError& e) {
        return e.what();
    }
    return "no error";
}

// Largest level difference between face-adjacent leaves, by brute force.
int largest_face_level_difference(const Builder& builder) {
    int largest = 0;
    for (const auto& a : builder.leaves) {
        for (const auto& b : builder.leaves) {
            for (int axis = 0; axis < 3; ++axis) {
                // Testing the upper side alone is enough: the loops visit both (a, b) and (b, a),
                // so a neighbour on the lower side is found when the two swap roles.
                if (is_face_neighbor(grid_aabb(a.key, builder.max_depth), grid_aabb(b.key, builder.max_depth), axis,
                                     true)) {
                    largest = std::max(largest, std::abs(int(a.key.depth) - int(b.key.depth)));
                }
            }
        }
    }
    return largest;
}

TEST(MortonOctreeBuilder, SplittingReplacesTheLeafByItsChildrenInPlace) {
    Builder builder = root_builder(3);
    split_by_depth(builder, 0);
    // The first split leaves octants 0 to 7 at indices 0 to 7. Splitting index 5 puts its children
    // at 5 to 12 and moves octant 6 to index 13, giving 8 - 1 + 8 = 15 leaves.
    const std::array<std::size_t, 8> children = split_by_depth(builder, 5);
    EXPECT_EQ(children, (std::array<std::size_t, 8>{5, 6, 7, 8, 9, 10, 11, 12}));
    ASSERT_EQ(builder.leaves.size(), 15u);
    EXPECT_EQ(builder.leaves[4].key, (MortonKey{4, 1}));
    EXPECT_EQ(builder.leaves[5].key, (MortonKey{5 * 8, 2}));
    EXPECT_EQ(builder.leaves[12].key, (MortonKey{5 * 8 + 7, 2}));
    EXPECT_EQ(builder.leaves[12].data, 2);
    EXPECT_EQ(builder.leaves[13].key, (MortonKey{6, 1}));
}

TEST(MortonOctreeBuilder, FailedSplitsLeaveTheLeavesUnchanged) {
    Builder builder = root_builder(1);
    split_by_depth(builder, 0);
    EXPECT_EQ(error_text([&] { split_by_depth(builder, 8); }), "Morton leaf index 8 out of bounds for 8 leaves");
    EXPECT_EQ(error_text([&] { split_by_depth(builder, 3); }),
              "cannot split Morton leaf MortonKey { prefix: 3, depth: 1 } because it is already at max depth 1");
    // Raising the limit lets leaf 3 pass the depth check, so the next failure comes from the
    // callback. Its children have prefixes 24 to 31, and 29 % 8 = 5 throws; the leaf must survive
    // although other children could be made.
    builder.max_depth = 2;
    EXPECT_THROW(builder.split_leaf_with(3,
                                         [](const MortonKey& key) {
                                             if (key.prefix % 8 == 5) throw std::runtime_error("cooking failed");
                                             return 0;
                                         }),
                 std::runtime_error);
    ASSERT_EQ(builder.leaves.size(), 8u);
    EXPECT_EQ(builder.leaves[3].key, (MortonKey{3, 1}));
}

TEST(MortonOctreeBuilder, FaceNeighboursShareAFacePatch) {
    const morton_octree::key::GridAabb a{{0, 0, 0}, {2, 2, 2}};
    // The boxes meet at x = 2 and overlap in y and z over 1 to 2. The last argument picks the side
    // of the first box: true for its upper face, false for its lower one, hence the swapped
    // operands in the final check.
    EXPECT_TRUE(is_face_neighbor(a, {{2, 1, 1}, {3, 2, 2}}, 0, true));
    EXPECT_FALSE(is_face_neighbor(a, {{2, 2, 1}, {3, 3, 2}}, 0, true));  // only an edge
    EXPECT_FALSE(is_face_neighbor(a, {{2, 1, 1}, {3, 2, 2}}, 0, false));
    EXPECT_TRUE(is_face_neighbor({{2, 1, 1}, {3, 2, 2}}, a, 0, false));
}

TEST(MortonOctreeBuilder, BalancingBoundsTheLevelDifferenceOfFaceNeighbours) {
    Builder builder = root_builder(5);
    // Refine towards the root's centre inside the first octant: depth-4 leaves
    // end up beside depth-1 leaves.
    split_by_depth(builder, 0);
    // Index 0 is now octant 0. Its last child lands at 7, and that child's last child at 14, so
    // each split refines the corner touching the root's centre: depths 2, 3, then 4, against depth
    // 1 across the middle planes.
    split_by_depth(builder, 0);
    split_by_depth(builder, 7);
    split_by_depth(builder, 14);
    ASSERT_EQ(largest_face_level_difference(builder), 3);

    builder.balance_face_neighbors_with(1, split_by_depth);
    EXPECT_EQ(largest_face_level_difference(builder), 1);
    // Construction throws on gaps or overlaps between leaves, so this shows that balancing still
    // covers the whole root box.
    EXPECT_NO_THROW(
        morton_octree::octree::MortonOctree<int>::from_leaves(builder.root_bound, builder.max_depth, builder.leaves));
    for (const auto& leaf : builder.leaves) EXPECT_EQ(leaf.data, leaf.key.depth);
}

TEST(MortonOctreeBuilder, BalancingPassesSplitFailuresThrough) {
    Builder builder = root_builder(3);
    split_by_depth(builder, 0);
    split_by_depth(builder, 0);
    split_by_depth(builder, 7);
    EXPECT_THROW(builder.balance_face_neighbors_with(
                     1, [](Builder&, std::size_t) -> std::array<std::size_t, 8> { throw std::runtime_error("no"); }),
                 std::runtime_error);
    // This splitter returns indices without splitting, so the count stays at 8 + 7 + 7 = 22. The
    // error shows that balancing uses the returned indices and checks their range.
    EXPECT_EQ(error_text([&] {
                  builder.balance_face_neighbors_with(
                      1, [](Builder&, std::size_t) { return std::array<std::size_t, 8>{0, 1, 2, 3, 4, 5, 6, 99}; });
              }),
              "Morton leaf index 99 out of bounds for 22 leaves");
}

TEST(MortonOctreeError, KeyMessagesShowTheKeyRecord) {
    EXPECT_STREQ(MortonOctreeError(MortonOctreeError::LeafKeyNotFound{MortonKey{5, 1}}).what(),
                 "Morton leaf key MortonKey { prefix: 5, depth: 1 } is not a current leaf");
}

}  // namespace

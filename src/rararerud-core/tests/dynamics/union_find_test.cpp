/*
 * Checks the union-find that islands and mass groups are built on: which root wins a union, how
 * find shortens paths, and how storage behaves across resets. Root choice matters beyond this
 * class, since HierarchicalKey sorts by root index and so fixes the order of islands.
 */
#include "rararerud_core/algorithm/hierarchical_union_find.hpp"

#include "vorrik_utils/error.hpp"

#include <gtest/gtest.h>

namespace {

using rararerud_core::algorithm::hierarchical_union_find::DualHierarchicalDSU;
using rararerud_core::algorithm::hierarchical_union_find::HierarchicalKey;
using rararerud_core::algorithm::hierarchical_union_find::UnionFind;

TEST(UnionFind, ResetMakesSingletonsOfRankOne) {
    UnionFind uf(4);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(uf.find(i), i);
        EXPECT_EQ(uf.rank()[i], 1);
    }
}

TEST(UnionFind, TieKeepsFirstRootAndRaisesRank) {
    UnionFind uf(4);
    uf.unite(2, 0);
    EXPECT_EQ(uf.find(0), 2u);
    EXPECT_EQ(uf.rank()[2], 2);
    // The higher-ranked class absorbs the lower one whatever the argument order.
    uf.unite(3, 0);
    // Root 2 has rank 2 and root 3 has rank 1, so 3 goes under 2. The ranks differ, so the
    // winner's rank stays 2.
    EXPECT_EQ(uf.find(3), 2u);
    EXPECT_EQ(uf.rank()[2], 2);
}

TEST(UnionFind, FindCompressesTheWholePath) {
    UnionFind uf(8);
    uf.unite(0, 1);
    uf.unite(2, 3);
    uf.unite(0, 2);  // 0 <- 2 <- 3
    uf.unite(4, 5);
    uf.unite(6, 7);
    uf.unite(4, 6);
    uf.unite(0, 4);  // 0 <- 4 <- 6 <- 7
    // Uniting touches only the roots, so 7 still hangs three links below 0. The find then points
    // both 7 and 6 straight at 0.
    EXPECT_EQ(uf.parent()[7], 6u);
    EXPECT_EQ(uf.find(7), 0u);
    EXPECT_EQ(uf.parent()[7], 0u);
    EXPECT_EQ(uf.parent()[6], 0u);
}

TEST(UnionFind, ResetGrowsByDoublingAndNeverShrinks) {
    UnionFind uf(4);
    uf.reset(5);
    // Five elements do not fit in 4, so the size doubles to 8. For 20 elements doubling would give
    // only 16, so the lists grow to exactly 20.
    EXPECT_EQ(uf.parent().size(), 8u);
    EXPECT_EQ(uf.rank().size(), 8u);
    uf.reset(20);
    EXPECT_EQ(uf.parent().size(), 20u);

    uf.unite(10, 11);
    uf.unite(0, 1);
    uf.reset(2);
    EXPECT_EQ(uf.parent().size(), 20u);
    // Elements 0 and 1 lie within the new n, so their union is undone.
    EXPECT_EQ(uf.find(1), 1u);
    // Beyond n the old links survive.
    EXPECT_EQ(uf.parent()[11], 10u);
}

TEST(UnionFind, ElementBeyondTheListsIsABrokenInvariant) {
    UnionFind uf(2);
    EXPECT_THROW(uf.find(2), vorrik_utils::Panic);
}

TEST(DualHierarchicalDSU, NewOneHolds1024SingletonsPerForest) {
    DualHierarchicalDSU dsu;
    EXPECT_EQ(dsu.island.parent().size(), 1024u);
    EXPECT_EQ(dsu.mass_group.parent().size(), 1024u);
    EXPECT_EQ(dsu.island.find(1023), 1023u);
    // len follows the requested count, separately from the 1024 elements the lists start with.
    dsu.reset(3);
    EXPECT_EQ(dsu.len, 3u);
}

TEST(HierarchicalKey, OrdersByIslandThenGroupThenArticulation) {
    EXPECT_LT((HierarchicalKey{0, 5, 9}), (HierarchicalKey{1, 0, 0}));
    EXPECT_LT((HierarchicalKey{1, 0, 9}), (HierarchicalKey{1, 1, 0}));
    EXPECT_LT((HierarchicalKey{1, 1, 0}), (HierarchicalKey{1, 1, 1}));
}

}  // namespace
